/*
 * Builds the page-side bridge script at compile time and fills it in for each window. SCRIPT_HEAD
 * and SCRIPT_TAIL are joined around the decimal digits of BRIDGE_VERSION into one constant array,
 * exposed as BRIDGE_SCRIPT. bridge_script_for then replaces the quoted origin and platform
 * placeholders with JSON string literals, so the values arrive as escaped JavaScript strings.
 */
#include "bridge.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "platform/fatal.h"

namespace brisca::bridge {

namespace {

// The page side runs before the page's own scripts, in every new document of
// the main frame, and installs itself only on the product's origin. It is
// written in two parts, with BRIDGE_VERSION between them.
constexpr std::string_view SCRIPT_HEAD =
    "// Brisca Directory page bridge: lets the product's pages see that they run\r\n"
    "// inside the desktop shell and call its commands.\r\n"
    ";\r\n"
    "(function installBriscaNativeBridge(win, doc) {\r\n"
    "  \"use strict\";\r\n"
    "  var ORIGIN = \"__BRISCA_ORIGIN__\";\r\n"
    "  var PLATFORM = \"__BRISCA_PLATFORM__\";\r\n"
    "  var SHELL_KIND = \"gtk\";\r\n"
    "  var GLOBAL_NAME = \"__BRISCA_NATIVE__\";\r\n"
    "  var COMMAND_OBJECT = \"__BRISCA_IPC__\";\r\n"
    "  if (win === undefined || doc === undefined) return;\r\n"
    "  if (win.location.origin !== ORIGIN) return;\r\n"
    "  if (Object.prototype.hasOwnProperty.call(win, GLOBAL_NAME)) return;\r\n"
    "\r\n"
    "  // Taken now: the page's later scripts may replace the globals.\r\n"
    "  var PromiseType = Promise;\r\n"
    "  var ErrorType = Error;\r\n"
    "  var TypeErrorType = TypeError;\r\n"
    "\r\n"
    "  function invoke(command, args) {\r\n"
    "    var commands = win[COMMAND_OBJECT];\r\n"
    "    if (!commands || typeof commands.invoke !== \"function\") {\r\n"
    "      return PromiseType.reject(new ErrorType(\"Brisca app bridge is not ready\"));\r\n"
    "    }\r\n"
    "    return commands.invoke(command, args);\r\n"
    "  }\r\n"
    "\r\n"
    "  function notify(input) {\r\n"
    "    try {\r\n"
    "      // Read once: a getter could answer the check and the request differently.\r\n"
    "      var title = input ? input.title : undefined;\r\n"
    "      if (typeof title !== \"string\") {\r\n"
    "        return PromiseType.reject(new TypeErrorType(\"notify needs a title string\"));\r\n"
    "      }\r\n"
    "      var request = { title: title };\r\n"
    "      var body = input.body;\r\n"
    "      if (typeof body === \"string\") request.body = body;\r\n"
    "      return invoke(\"native_notify\", { request: request });\r\n"
    "    } catch (error) {\r\n"
    "      return PromiseType.reject(error);\r\n"
    "    }\r\n"
    "  }\r\n"
    "\r\n"
    "  function info() {\r\n"
    "    try {\r\n"
    "      return invoke(\"native_info\");\r\n"
    "    } catch (error) {\r\n"
    "      return PromiseType.reject(error);\r\n"
    "    }\r\n"
    "  }\r\n"
    "\r\n"
    "  var bridge = Object.freeze({\r\n"
    "    shell: SHELL_KIND,\r\n"
    "    bridgeVersion: ";
// Starts with the comma that closes the bridgeVersion property. The global is defined non-writable
// and non-configurable, so page scripts cannot replace it.
constexpr std::string_view SCRIPT_TAIL =
    ",\r\n"
    "    platform: PLATFORM,\r\n"
    "    notify: notify,\r\n"
    "    info: info\r\n"
    "  });\r\n"
    "  Object.defineProperty(win, GLOBAL_NAME, {\r\n"
    "    value: bridge,\r\n"
    "    enumerable: false,\r\n"
    "    configurable: false,\r\n"
    "    writable: false\r\n"
    "  });\r\n"
    "\r\n"
    "  function markDocument() {\r\n"
    "    var root = doc.documentElement;\r\n"
    "    if (!root) return;\r\n"
    "    root.setAttribute(\"data-native-shell\", SHELL_KIND);\r\n"
    "    root.setAttribute(\"data-native-platform\", PLATFORM);\r\n"
    "  }\r\n"
    "  markDocument();\r\n"
    "  // The parser may replace attributes set before the root element arrived.\r\n"
    "  doc.addEventListener(\"DOMContentLoaded\", markDocument, { once: true });\r\n"
    "})(typeof window === \"undefined\" ? undefined : window,\r\n"
    "   typeof document === \"undefined\" ? undefined : document);\r\n";

// Counts decimal digits by recursion: 0 and 9 give 1, 10 gives 2, 123 gives 3. Negative values
// would give 1, which is why the static_assert follows.
constexpr std::size_t digit_count(int value) {
  return value < 10 ? 1 : 1 + digit_count(value / 10);
}
static_assert(BRIDGE_VERSION >= 0);

// The array is sized head plus digits plus tail, with no terminating NUL, and `version` points
// just past the copied head. The loop writes the digits from the last position backwards. For 42,
// i goes 2→1 and writes '2', then 1→0 and writes '4'.
constexpr auto SCRIPT_TEXT = [] {
  constexpr std::size_t digits = digit_count(BRIDGE_VERSION);
  std::array<char, SCRIPT_HEAD.size() + digits + SCRIPT_TAIL.size()> text{};
  auto* version = std::copy(SCRIPT_HEAD.begin(), SCRIPT_HEAD.end(), text.begin());
  int rest = BRIDGE_VERSION;
  for (std::size_t i = digits; i > 0; rest /= 10) version[--i] = static_cast<char>('0' + rest % 10);
  std::copy(SCRIPT_TAIL.begin(), SCRIPT_TAIL.end(), version + digits);
  return text;
}();

}  // namespace

const std::string_view BRIDGE_SCRIPT(SCRIPT_TEXT.data(), SCRIPT_TEXT.size());

// A json exception is turned into a fatal stop rather than returned to the caller.
std::string json_string(std::string_view text) {
  try {
    return nlohmann::json(text).dump();
  } catch (const nlohmann::json::exception&) {
    platform::fatal("a string always serialises");
  }
}

// An absent pattern returns the text unchanged, so a placeholder that does not match passes
// silently. The reserve is exact for one replacement.
std::string replace_first(std::string_view text, std::string_view pattern,
                          std::string_view replacement) {
  auto at = text.find(pattern);
  if (at == std::string_view::npos) return std::string(text);
  std::string result;
  result.reserve(text.size() - pattern.size() + replacement.size());
  result.append(text.substr(0, at));
  result.append(replacement);
  result.append(text.substr(at + pattern.size()));
  return result;
}

// The origin is replaced before the platform, and each is replaced at its first occurrence only.
std::string bridge_script_for(const url::Url& product) {
  auto with_origin =
      replace_first(BRIDGE_SCRIPT, ORIGIN_PLACEHOLDER, json_string(product.origin().serialize()));
  return replace_first(with_origin, PLATFORM_PLACEHOLDER, json_string(PLATFORM));
}

}  // namespace brisca::bridge
