// A page-command request as the page sends it: a JSON text
// {"id": …, "cmd": "…", "args": … | "bytes": "<base64>"}. Any page can send
// any text, so the request is checked as it is parsed, and nothing of a
// refused one is kept: a size cap before parsing, a nesting limit, an id that
// is a number or a short string, and a command name that is a short string.
// One parse reads the whole request; the base64 of a byte payload is decoded
// only after the access check has admitted the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace platform {

// A JSON value, or raw bytes when the page sent a byte payload.
using InvokeBody = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

inline constexpr std::size_t MAX_COMMAND_REQUEST_BYTES = std::size_t{1024} * 1024;
// Nesting of the whole request; the request object itself is level 1.
inline constexpr std::size_t MAX_COMMAND_REQUEST_DEPTH = 64;
inline constexpr std::size_t MAX_REQUEST_ID_BYTES = 64;
inline constexpr std::size_t MAX_COMMAND_NAME_BYTES = 256;

// The answer to a request that fails any check.
inline constexpr std::string_view MALFORMED_COMMAND_REQUEST = "malformed command request";

struct CommandRequest {
  nlohmann::json id;  // a number or a short string; null when the request has none
  std::string command;
  bool bytes = false;   // the body is the base64 text under "bytes", not "args"
  nlohmann::json body;  // the "args" value ({} when absent), or the base64 text
};

// Checks the text while it parses it, and keeps of it only the four members
// above; nothing else is built. The error is MALFORMED_COMMAND_REQUEST; when
// the id was readable it comes with it, so the refusal can still name the call.
struct RequestRefusal {
  nlohmann::json id;
  std::string message;
};
[[nodiscard]] std::expected<CommandRequest, RequestRefusal> decode_command_request(
    std::string_view text);

// The body of a request that decode_command_request accepted, moved out of
// it: the arguments, or the decoded bytes.
[[nodiscard]] Result<InvokeBody> decode_command_body(CommandRequest&& request);

}  // namespace platform
