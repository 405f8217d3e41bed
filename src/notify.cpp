/*
 * Reads and checks a page's native_notify request and limits how often notifications are shown.
 * read_request unwraps the `request` argument and accepts either an object with a title and an
 * optional body or an array of one or two elements. Every refusal is folded into one "invalid
 * args" message with fixed wording. validated_text trims and measures the title and body by
 * Unicode scalar values, NotifyLimiter admits at most NOTIFY_LIMIT within the last NOTIFY_WINDOW,
 * and to_json writes the reply.
 */
#include "notify.h"

#include <cstdint>

#include <fmt/format.h>
#include <unicode/utf8.h>
#include <nlohmann/json.hpp>

namespace brisca::notify {

namespace {

using nlohmann::json;

constexpr std::string_view COMMAND = "native_notify";
constexpr std::string_view KEY = "request";

// These are the Unicode White_Space code points. Tab, vertical tab, form feed and carriage return
// are both white space and control, so they are trimmed at the ends and refused inside.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Covers the C0 controls except line feed, plus U+007F to U+009F, so line feed is the one inner
// control character that passes.
bool is_control(char32_t c) { return (c < 0x20 && c != 0x0A) || (c >= 0x7F && c <= 0x9F); }

// begin and end are byte offsets into the decoded text, so a trimmed range can be cut straight
// from the raw bytes.
struct Character {
  char32_t value;
  std::size_t begin;
  std::size_t end;
};

// Ill-formed UTF-8 cannot come out of the JSON reader; should it occur, each
// bad sequence counts as one U+FFFD.
std::vector<Character> characters(std::string_view text) {
  std::vector<Character> result;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t at = 0;
  while (at < length) {
    std::int32_t begin = at;
    UChar32 c = 0;
    // Moves `at` past one sequence and yields U+FFFD for an ill-formed one, so the loop always
    // makes progress.
    U8_NEXT_OR_FFFD(bytes, at, length, c);
    result.push_back(
        {static_cast<char32_t>(c), static_cast<std::size_t>(begin), static_cast<std::size_t>(at)});
  }
  return result;
}

// The text between double quotes with JSON escapes, and U+007F to U+009F,
// which the JSON writer leaves as they are, escaped as well.
std::string quoted(const json& text) {
  // ensure_ascii is off, so non-ASCII text stays as UTF-8 bytes, and the replace handler writes
  // U+FFFD for an invalid sequence instead of throwing.
  const std::string written = text.dump(-1, ' ', false, json::error_handler_t::replace);
  std::string result;
  result.reserve(written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    const auto byte = static_cast<unsigned char>(written[i]);
    if (byte == 0x7F) {
      result += "\\u007f";
    } else if (byte == 0xC2 && i + 1 < written.size() &&
               static_cast<unsigned char>(written[i + 1]) <= 0x9F) {
      // 0xC2 leads every two-byte form from U+0080; its second byte is the low byte.
      result += fmt::format("\\u{:04x}", static_cast<unsigned char>(written[++i]));
    } else {
      result += written[i];
    }
  }
  return result;
}

std::string describe(const json& value) {
  // Example: a title of 5 is reported as "invalid type: integer `5`, expected a string"; arrays
  // and objects are named by their kind only.
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.dump());
    case json::value_t::number_float:
      return fmt::format("floating point `{}`", value.dump());
    case json::value_t::string:
      return "string " + quoted(value);
    case json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

std::string invalid_type(const json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(value), expected);
}

// A body value: null is none, a string is the body.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> read_body(const json& value) {
  // A null body and an absent body both end as no body; any other non-string value is refused.
  if (value.is_null()) return std::nullopt;
  if (value.is_string()) return value.get<std::string>();
  return std::unexpected(invalid_type(value, "a string"));
}

[[nodiscard]] std::expected<NotifyRequest, std::string> read_object(const json& object) {
  std::optional<std::string> title;
  std::optional<std::string> body;
  // nlohmann::json keeps object keys sorted, so "body" is checked before "title", and a bad body's
  // message wins when both are bad. The first unknown key ends the read.
  for (const auto& [key, value] : object.items()) {
    if (key == "title") {
      if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
      title = value.get<std::string>();
    } else if (key == "body") {
      auto read = read_body(value);
      if (!read) return std::unexpected(read.error());
      body = std::move(*read);
    } else {
      return std::unexpected(fmt::format("unknown field `{}`, expected `title` or `body`", key));
    }
  }
  if (!title) return std::unexpected("missing field `title`");
  return NotifyRequest{std::move(*title), std::move(body)};
}

[[nodiscard]] std::expected<NotifyRequest, std::string> read_array(const json& array) {
  if (array.empty()) {
    return std::unexpected("invalid length 0, expected struct NotifyRequest with 2 elements");
  }
  if (!array[0].is_string()) return std::unexpected(invalid_type(array[0], "a string"));
  NotifyRequest request{array[0].get<std::string>(), std::nullopt};
  // The body is read before the length is checked, so ["t", 5, 6] reports the body's type, while
  // ["t", null, "x"] reports "invalid length 3".
  if (array.size() >= 2) {
    auto body = read_body(array[1]);
    if (!body) return std::unexpected(body.error());
    request.body = std::move(*body);
  }
  if (array.size() > 2) {
    return std::unexpected(
        fmt::format("invalid length {}, expected fewer elements in array", array.size()));
  }
  return request;
}

[[nodiscard]] std::expected<NotifyRequest, std::string> read_value(const json& value) {
  if (value.is_object()) return read_object(value);
  if (value.is_array()) return read_array(value);
  return std::unexpected(invalid_type(value, "struct NotifyRequest"));
}

}  // namespace

std::string to_json(const NotifyOutcome& outcome) {
  nlohmann::ordered_json reply;
  reply["shown"] = outcome.shown;
  // ordered_json keeps "shown" before "reason", and an absent reason is written as null.
  reply["reason"] = outcome.reason ? nlohmann::ordered_json(*outcome.reason) : nullptr;
  return reply.dump();
}

bool NotifyLimiter::admit(platform::MonotonicInstant now) {
  std::lock_guard lock(mutex);
  while (!recent.empty()) {
    // checked_elapsed has no value when the front entry is later than now; that entry and all
    // entries behind it stay.
    auto age = platform::checked_elapsed(recent.front(), now);
    if (!age || *age < NOTIFY_WINDOW) break;
    recent.pop_front();
  }
  // Example: five notifications admitted at 0 s to 4 s make a sixth at 10 s be refused; at 60 s
  // the 0 s entry ages out and one more is admitted. A refusal records nothing.
  if (recent.size() >= NOTIFY_LIMIT) return false;
  recent.push_back(now);
  return true;
}

std::expected<std::string, std::string> validated_text(std::string_view raw, std::size_t max,
                                                       std::string_view field) {
  auto all = characters(raw);
  std::size_t first = 0;
  std::size_t last = all.size();
  while (first < last && is_white_space(all[first].value)) ++first;
  while (last > first && is_white_space(all[last - 1].value)) --last;
  // Length is counted after trimming, in scalar values, and is checked before control characters,
  // so a 121-character title fails TITLE_MAX even if it also holds a control.
  if (last - first > max) {
    return std::unexpected(fmt::format("{} must be at most {} characters", field, max));
  }
  for (std::size_t i = first; i < last; ++i) {
    if (is_control(all[i].value)) {
      return std::unexpected(fmt::format("{} must not contain control characters", field));
    }
  }
  if (first == last) return std::string();
  // The kept range is cut from the raw bytes by its offsets, so "  Hi\t" becomes "Hi"; text that
  // is all white space yields an empty string rather than an error.
  return std::string(raw.substr(all[first].begin, all[last - 1].end - all[first].begin));
}

std::expected<NotifyRequest, std::string> read_request(const platform::InvokeBody& body) {
  std::string detail;
  // There are three refusals, checked in order: a bytes payload, arguments without the `request`
  // key, and a `request` value that does not read.
  if (!std::holds_alternative<json>(body)) {
    detail =
        fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                    COMMAND, KEY);
  } else if (const auto& args = std::get<json>(body); !args.is_object() || !args.contains(KEY)) {
    detail = fmt::format("command {} missing required key {}", COMMAND, KEY);
  } else {
    auto read = read_value(args.at(std::string(KEY)));
    if (read) return read;
    detail = std::move(read.error());
  }
  return std::unexpected(
      fmt::format("invalid args `{}` for command `{}`: {}", KEY, COMMAND, detail));
}

}  // namespace brisca::notify
