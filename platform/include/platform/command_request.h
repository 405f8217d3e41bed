// A page-command request as the page sends it: a JSON text
// {"id": …, "cmd": "…", "args": … | "bytes": "<base64>"}. Any page can send
// any text, so the request is checked whole before anything is built from it:
// a size cap, a nesting limit enforced while parsing, an id that is a number
// or a short string, and a command name that is a short string. The body is
// read only after the access check has admitted the call.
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
  bool bytes = false;     // the body is the base64 text under "bytes", not "args"
  std::string_view text;  // the whole request, read again for the body
};

// Checks the whole text without building a document of it. The error is
// MALFORMED_COMMAND_REQUEST; when the id was readable it comes with it, so the
// refusal can still name the call.
struct RequestRefusal {
  nlohmann::json id;
  std::string message;
};
[[nodiscard]] std::expected<CommandRequest, RequestRefusal> decode_command_request(
    std::string_view text);
// The decoded request keeps a view of the text: never decode a temporary.
std::expected<CommandRequest, RequestRefusal> decode_command_request(std::string&& text) = delete;

// The body of a request that decode_command_request accepted: the "args"
// value ({} when absent) or the decoded bytes. The text must still be alive.
[[nodiscard]] Result<InvokeBody> decode_command_body(const CommandRequest& request);

}  // namespace platform
