// Page-command request decoding on any text: no crash, no hang, and what is
// accepted is a JSON object whose id, command and body the decoder reports
// exactly as a full parse reads them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/command_request.h"

namespace {

using nlohmann::json;

[[noreturn]] void fail(const char* what, std::string_view input) {
  std::fprintf(stderr, "%s\n  input: %.*s\n", what, static_cast<int>(input.size()), input.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto request = platform::decode_command_request(text);
  if (!request) {
    const json& id = request.error().id;
    if (!id.is_null() && !id.is_number() && !id.is_string()) fail("refusal names a bad id", text);
    (void)json{{"id", id}}.dump();  // a refusal must always be writable
    return 0;
  }

  // Accepted requests are bounded, so a full parse of them is safe.
  const json whole = json::parse(text, nullptr, false);
  if (!whole.is_object()) fail("accepted a text that is not a JSON object", text);
  if (whole.value("cmd", json()) != json(request->command)) fail("command differs", text);
  if (whole.value("id", json()) != request->id) fail("id differs", text);
  if (!request->id.is_null() && !request->id.is_number() &&
      !(request->id.is_string() &&
        request->id.get_ref<const std::string&>().size() <= platform::MAX_REQUEST_ID_BYTES))
    fail("accepted an id that is not a number or a short string", text);
  (void)json{{"id", request->id}}.dump();

  const bool bytes = request->bytes;
  auto body = platform::decode_command_body(std::move(*request));
  if (bytes) {
    if (body && !std::holds_alternative<std::vector<std::uint8_t>>(*body))
      fail("bytes body is JSON", text);
    return 0;
  }
  if (!body) fail("accepted arguments could not be read", text);
  const json expected = whole.contains("args") ? whole["args"] : json::object();
  if (std::get<json>(*body) != expected) fail("arguments differ", text);
  return 0;
}
