#include "platform/command_request.h"

#include <array>
#include <cstdint>
#include <optional>

namespace platform {
namespace {

using nlohmann::json;

enum class Member { Other, Id, Cmd, Args, Bytes };

// Reads the request's top-level members while the parser walks the text, and
// stops it at the first thing out of bounds. It keeps only the id and the
// command name; nothing of the arguments is stored.
class RequestScanner final : public nlohmann::json_sax<json> {
 public:
  bool null() override { return literal(); }
  bool boolean(bool) override { return literal(); }
  bool number_integer(number_integer_t value) override { return number(json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return number(json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return number(json(value)); }
  bool binary(binary_t&) override { return false; }

  bool string(string_t& value) override {
    if (depth_ != 1) return depth_ > 1;
    switch (member_) {
      case Member::Id:
        if (value.size() > MAX_REQUEST_ID_BYTES) return false;
        id_ = value;
        return true;
      case Member::Cmd:
        if (value.size() > MAX_COMMAND_NAME_BYTES) return false;
        command_ = value;
        return true;
      default:
        return true;
    }
  }

  bool start_object(std::size_t) override { return open(false); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    if (depth_ != 1) return true;
    member_ = name == "id"      ? Member::Id
              : name == "cmd"   ? Member::Cmd
              : name == "args"  ? Member::Args
              : name == "bytes" ? Member::Bytes
                                : Member::Other;
    if (member_ == Member::Other) return true;
    // A repeated member would leave two readings of one request.
    auto& seen = seen_[static_cast<std::size_t>(member_)];
    if (seen) return false;
    seen = true;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  const json& id() const { return id_; }
  const std::optional<std::string>& command() const { return command_; }
  bool has_args() const { return seen_[static_cast<std::size_t>(Member::Args)]; }
  bool has_bytes() const { return seen_[static_cast<std::size_t>(Member::Bytes)]; }

 private:
  // null, true or false directly in the request: only the arguments may be one.
  bool literal() {
    if (depth_ != 1) return depth_ > 1;
    return member_ == Member::Args || member_ == Member::Other;
  }

  bool number(json value) {
    if (depth_ != 1) return depth_ > 1;
    if (member_ == Member::Id) id_ = std::move(value);
    return member_ != Member::Cmd && member_ != Member::Bytes;
  }

  bool open(bool array) {
    if (depth_ == 0 && array) return false;
    if (depth_ == 1 && member_ != Member::Args && member_ != Member::Other) return false;
    return ++depth_ <= MAX_COMMAND_REQUEST_DEPTH;
  }

  bool close() {
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
  Member member_ = Member::Other;
  std::array<bool, 5> seen_{};
  json id_;
  std::optional<std::string> command_;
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
  RequestScanner scanner;
  const bool parsed = json::sax_parse(text, &scanner);
  if (!parsed || !scanner.command() || (scanner.has_args() && scanner.has_bytes())) {
    return std::unexpected(RequestRefusal{scanner.id(), malformed});
  }
  return CommandRequest{scanner.id(), *scanner.command(), scanner.has_bytes(), text};
}

Result<InvokeBody> decode_command_body(const CommandRequest& request) {
  const std::string wanted = request.bytes ? "bytes" : "args";
  // Keeps only the one top-level member; the depth was bounded by the decode.
  auto only_body = [&wanted](int depth, json::parse_event_t event, json& parsed) {
    return !(depth == 1 && event == json::parse_event_t::key && parsed != wanted);
  };
  json whole = json::parse(request.text, only_body, false);
  if (!whole.is_object()) return error(std::string(MALFORMED_COMMAND_REQUEST));
  auto body = whole.find(wanted);
  if (!request.bytes) return InvokeBody(body == whole.end() ? json::object() : std::move(*body));
  if (body == whole.end() || !body->is_string())
    return error(std::string(MALFORMED_COMMAND_REQUEST));
  auto bytes = decode_base64(body->get_ref<const std::string&>());
  if (!bytes) return error(std::string(MALFORMED_COMMAND_REQUEST));
  return InvokeBody(std::move(*bytes));
}

}  // namespace platform
