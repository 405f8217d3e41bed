/*
 * Encodes and decodes the hand-over frame that a second copy sends to the running one. Integers
 * are written as four little-endian bytes. A Reader walks a payload front to back and reports
 * running short instead of reading past the end. The listener first runs frame_progress on the
 * bytes received so far, then decodes the payload after the four-byte prefix once the frame is
 * complete.
 */
#include "hand_over.h"

#include <optional>

namespace platform::gtk {
namespace {

// Least significant byte first, so 0x01020304 is written as the bytes 04 03 02 01.
void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>((value >> shift) & 0xff));
}

// Reads the first four bytes from the highest index down, undoing put_u32; the caller must make
// sure at least four bytes are there.
std::uint32_t get_u32(std::string_view in) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[i]);
  return value;
}

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  std::optional<std::uint32_t> u32() {
    if (in_.size() < 4) return std::nullopt;
    auto value = get_u32(in_);
    in_.remove_prefix(4);
    return value;
  }
  std::optional<std::string_view> bytes(std::uint32_t count) {
    if (in_.size() < count) return std::nullopt;
    auto value = in_.substr(0, count);
    in_.remove_prefix(count);
    return value;
  }
  bool done() const { return in_.empty(); }

 private:
  std::string_view in_;
};

// The directory and the activation token come before the arguments.
constexpr std::uint32_t FIELDS_BEFORE_ARGS = 2;

}  // namespace

bool usable_activation_token(std::string_view token) {
  // Bytes at or below the space character and above the tilde are refused, so control characters,
  // blanks and non-ASCII bytes all fail, whether char is signed or not.
  if (token.empty() || token.size() > MAX_ACTIVATION_TOKEN) return false;
  for (char c : token) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

Result<std::string> encode_hand_over(const HandOver& message) {
  if (message.args.empty()) return error("a hand-over needs the program path");
  // The count field includes the two leading fields, so at most 1022 arguments fit.
  if (message.args.size() + FIELDS_BEFORE_ARGS > MAX_HAND_OVER_ARGS) {
    return error("too many arguments to hand over");
  }
  std::string payload;
  put_u32(payload, static_cast<std::uint32_t>(message.args.size() + FIELDS_BEFORE_ARGS));
  auto put_text = [&](const std::string& text) {
    put_u32(payload, static_cast<std::uint32_t>(text.size()));
    payload += text;
  };
  put_text(message.cwd);
  // An unusable token is sent as an empty text, so the field positions stay fixed.
  put_text(usable_activation_token(message.activation_token) ? message.activation_token
                                                             : std::string());
  for (const auto& arg : message.args) put_text(arg);
  if (payload.size() > MAX_HAND_OVER_PAYLOAD)
    return error("the arguments are too long to hand over");
  std::string frame;
  put_u32(frame, static_cast<std::uint32_t>(payload.size()));
  // The length prefix counts only the payload, not its own four bytes.
  return frame + payload;
}

std::uint32_t announced_payload_length(std::string_view prefix) { return get_u32(prefix); }

FrameProgress frame_progress(std::string_view received) {
  if (received.size() < HAND_OVER_PREFIX) return FrameProgress::Incomplete;
  std::size_t length = announced_payload_length(received);
  // Bytes past the announced end cannot become a valid frame by waiting, so they mark the client
  // for dropping.
  if (length > MAX_HAND_OVER_PAYLOAD || received.size() > HAND_OVER_PREFIX + length) {
    return FrameProgress::Malformed;
  }
  return received.size() == HAND_OVER_PREFIX + length ? FrameProgress::Complete
                                                      : FrameProgress::Incomplete;
}

Result<HandOver> decode_hand_over_payload(std::string_view payload) {
  if (payload.size() > MAX_HAND_OVER_PAYLOAD) return error("hand-over too long");
  Reader reader(payload);
  auto count = reader.u32();
  // The directory, the token and at least the program path.
  if (!count || *count < FIELDS_BEFORE_ARGS + 1 || *count > MAX_HAND_OVER_ARGS) {
    return error("bad hand-over count");
  }
  HandOver message;
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto length = reader.u32();
    if (!length) return error("truncated hand-over");
    auto text = reader.bytes(*length);
    if (!text) return error("truncated hand-over");
    if (text->find('\0') != std::string_view::npos) return error("NUL inside a hand-over text");
    if (i == 0) {
      message.cwd = std::string(*text);
    } else if (i == 1) {
      // A bad token costs the hand-over nothing but the token.
      if (usable_activation_token(*text)) message.activation_token = std::string(*text);
    } else {
      message.args.emplace_back(*text);
    }
  }
  if (!reader.done()) return error("trailing bytes after a hand-over");
  return message;
}

}  // namespace platform::gtk
