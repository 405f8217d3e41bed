// The message a second copy sends to the running copy: its working directory,
// the activation token its launcher gave it and its arguments (program path
// first), length-prefixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform::gtk {

struct HandOver {
  std::vector<std::string> args;  // program path first
  std::string cwd;
  // XDG_ACTIVATION_TOKEN or DESKTOP_STARTUP_ID of the second copy; empty when
  // it had none or it was not a usable token.
  std::string activation_token = {};
};

// Bounds that keep a hostile or broken client from costing the running copy
// more than a little memory.
inline constexpr std::size_t MAX_HAND_OVER_PAYLOAD = std::size_t{64} * 1024;
inline constexpr std::uint32_t MAX_HAND_OVER_ARGS = 1024;
inline constexpr std::size_t HAND_OVER_PREFIX = 4;  // payload length, little-endian
inline constexpr char HAND_OVER_ACK = '\x06';
inline constexpr std::size_t MAX_ACTIVATION_TOKEN = 256;

// 1 to MAX_ACTIVATION_TOKEN printable ASCII characters, no blank.
bool usable_activation_token(std::string_view token);

// Frame: u32 payload length, then the payload: u32 count, then count texts
// (u32 length + bytes): the directory, the activation token, the arguments.
// A token that is not usable is sent and read as empty.
[[nodiscard]] Result<std::string> encode_hand_over(const HandOver& message);
// The payload length a frame announces; only the first HAND_OVER_PREFIX bytes are read.
std::uint32_t announced_payload_length(std::string_view prefix);

enum class FrameProgress { Incomplete, Complete, Malformed };
// What the bytes received so far from one client amount to: a frame still
// arriving, exactly one whole frame, or something to drop at once (a length
// over the cap, or bytes past the announced end).
FrameProgress frame_progress(std::string_view received);
[[nodiscard]] Result<HandOver> decode_hand_over_payload(std::string_view payload);

}  // namespace platform::gtk
