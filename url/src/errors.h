// The stable failure descriptions. Callers show some of them to users.
#pragma once

#include <string_view>

namespace url::detail::error {

inline constexpr std::string_view kNoBase = "relative URL without a base";
inline constexpr std::string_view kOpaqueBase = "relative URL against a base with an opaque path";
inline constexpr std::string_view kInvalidBase = "invalid base URL";
inline constexpr std::string_view kEmptyHost = "empty host";
inline constexpr std::string_view kInvalidCredentials = "invalid credentials";
inline constexpr std::string_view kInvalidPort = "invalid port number";
inline constexpr std::string_view kInvalidIpv4 = "invalid IPv4 address";
inline constexpr std::string_view kInvalidIpv6 = "invalid IPv6 address";
inline constexpr std::string_view kInvalidHostCharacter = "invalid host character";
inline constexpr std::string_view kInvalidDomainCharacter = "invalid domain character";
inline constexpr std::string_view kInvalidDomainName = "invalid international domain name";
inline constexpr std::string_view kTooLong = "URL too long";

}  // namespace url::detail::error
