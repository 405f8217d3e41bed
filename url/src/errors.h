// The stable failure descriptions. Callers show some of them to users.
#pragma once

#include <string_view>

namespace url::detail::error {

// Each description views a string literal, so a std::string_view holding one stays valid for the
// whole run.
inline constexpr std::string_view NO_BASE = "relative URL without a base";
inline constexpr std::string_view OPAQUE_BASE = "relative URL against a base with an opaque path";
inline constexpr std::string_view INVALID_BASE = "invalid base URL";
inline constexpr std::string_view EMPTY_HOST = "empty host";
inline constexpr std::string_view INVALID_CREDENTIALS = "invalid credentials";
inline constexpr std::string_view INVALID_PORT = "invalid port number";
inline constexpr std::string_view INVALID_IPV4 = "invalid IPv4 address";
inline constexpr std::string_view INVALID_IPV6 = "invalid IPv6 address";
// Given for opaque hosts that hold a forbidden host code point.
inline constexpr std::string_view INVALID_HOST_CHARACTER = "invalid host character";
inline constexpr std::string_view INVALID_DOMAIN_CHARACTER = "invalid domain character";
// Given for empty lenient results, and for names ICU rejects that cannot fall back to
// lower-casing.
inline constexpr std::string_view INVALID_DOMAIN_NAME = "invalid international domain name";
inline constexpr std::string_view TOO_LONG = "URL too long";

}  // namespace url::detail::error
