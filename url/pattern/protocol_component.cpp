/*
 * Reports whether a compiled protocol component accepts any of six special scheme names, trying
 * each one with the component's own matcher and stopping at the first hit.
 */
#include "protocol_component.h"

#include <array>
#include <string_view>

namespace url::pattern {

bool matches_special_scheme(const Component& protocol) {
  static constexpr std::array<std::string_view, 6> SPECIAL_SCHEMES = {"ftp",   "file", "http",
                                                                      "https", "ws",   "wss"};
  for (std::string_view scheme : SPECIAL_SCHEMES) {
    if (protocol.match(scheme)) return true;
  }
  return false;
}

}  // namespace url::pattern
