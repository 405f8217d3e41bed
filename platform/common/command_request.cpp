#include "platform/command_request.h"

#include <array>
#include <cstdint>
#include <optional>

namespace platform {
namespace {

using nlohmann::json;

enum class Member { Other, Id, Cmd, Args, Bytes };

// Watches the parse of a request: refuses what is out of bounds and has the
// parser keep only the four members that matter. Once the request is refused
// nothing more is built, though the parser reads on to the end of the
// (size-capped) text; the id stays known when it was read before the fault.
class RequestShape {
 public:
  bool keep(int depth, json::parse_event_t event, json& parsed) {
    if (refused_) return false;
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        return check(open(static_cast<std::size_t>(depth), event));
      case json::parse_event_t::key:
        if (depth != 1) return true;
        // Other members are dropped, not refused.
        return check(member(parsed.get_ref<const std::string&>())) && member_ != Member::Other;
      case json::parse_event_t::value:
        return check(depth > 1 || (depth == 1 && value(parsed)));
      default:
        return true;
    }
  }

  bool refused() const { return refused_; }
  const json& id() const { return id_; }
  bool has(Member member) const { return seen_[static_cast<std::size_t>(member)]; }

 private:
  bool check(bool fine) {
    refused_ = refused_ || !fine;
    return !refused_;
  }

  // A container starting at `depth` is at nesting level depth + 1.
  bool open(std::size_t depth, json::parse_event_t event) {
    if (depth == 0) return event == json::parse_event_t::object_start;
    if (depth == 1 && member_ != Member::Args && member_ != Member::Other) return false;
    return depth + 1 <= MAX_COMMAND_REQUEST_DEPTH;
  }

  // false for a repeated member, which would leave two readings of one request.
  bool member(const std::string& name) {
    member_ = name == "id"      ? Member::Id
              : name == "cmd"   ? Member::Cmd
              : name == "args"  ? Member::Args
              : name == "bytes" ? Member::Bytes
                                : Member::Other;
    if (member_ == Member::Other) return true;
    auto& seen = seen_[static_cast<std::size_t>(member_)];
    if (seen) return false;
    seen = true;
    return true;
  }

  // A plain value directly in the request.
  bool value(const json& parsed) {
    switch (member_) {
      case Member::Id:
        if (parsed.is_number() ||
            (parsed.is_string() &&
             parsed.get_ref<const std::string&>().size() <= MAX_REQUEST_ID_BYTES)) {
          id_ = parsed;
          return true;
        }
        return false;
      case Member::Cmd:
        return parsed.is_string() &&
               parsed.get_ref<const std::string&>().size() <= MAX_COMMAND_NAME_BYTES;
      case Member::Bytes:
        return parsed.is_string();
      default:
        return true;
    }
  }

  bool refused_ = false;
  Member member_ = Member::Other;
  std::array<bool, 5> seen_{};
  json id_;
};

// Standard base64 with padding, as btoa writes it; anything else is refused.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  auto sextet = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    const std::size_t padding = last ? (text[at + 3] == '=') + (text[at + 2] == '=') : 0;
    if (padding == 1 && text[at + 2] == '=') return std::nullopt;
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const int value = i >= 4 - padding ? 0 : sextet(text[at + i]);
      if (value < 0) return std::nullopt;
      group = group << 6 | static_cast<std::uint32_t>(value);
    }
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(group));
  }
  return bytes;
}

}  // namespace

std::expected<CommandRequest, RequestRefusal> decode_command_request(std::string_view text) {
  const std::string malformed(MALFORMED_COMMAND_REQUEST);
  if (text.size() > MAX_COMMAND_REQUEST_BYTES)
    return std::unexpected(RequestRefusal{json(), malformed});
  RequestShape shape;
  json whole = json::parse(
      text,
      [&shape](int depth, json::parse_event_t event, json& parsed) {
        return shape.keep(depth, event, parsed);
      },
      false);
  if (shape.refused() || !whole.is_object() || !shape.has(Member::Cmd) ||
      (shape.has(Member::Args) && shape.has(Member::Bytes))) {
    return std::unexpected(RequestRefusal{shape.id(), malformed});
  }
  CommandRequest request{shape.id(), std::move(whole["cmd"].get_ref<std::string&>()),
                         shape.has(Member::Bytes), json::object()};
  if (auto body = whole.find(request.bytes ? "bytes" : "args"); body != whole.end())
    request.body = std::move(*body);
  return request;
}

Result<InvokeBody> decode_command_body(CommandRequest&& request) {
  if (!request.bytes) return InvokeBody(std::move(request.body));
  auto bytes = decode_base64(request.body.get_ref<const std::string&>());
  if (!bytes) return error(std::string(MALFORMED_COMMAND_REQUEST));
  return InvokeBody(std::move(*bytes));
}

}  // namespace platform
