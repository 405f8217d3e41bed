// IPv4 and IPv6 address parsing and serialisation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace url::detail {

// True when the last dot-separated label (ignoring one trailing dot) is a
// number, so the host must be read as an IPv4 address.
bool ends_in_number(std::string_view domain);
std::optional<std::uint32_t> parse_ipv4(std::string_view input);
void append_ipv4(std::string& out, std::uint32_t address);

using Ipv6Address = std::array<std::uint16_t, 8>;
std::optional<Ipv6Address> parse_ipv6(std::string_view input);
// Lower-case hex, the first longest run of two or more zero groups as "::".
void append_ipv6(std::string& out, const Ipv6Address& address);

}  // namespace url::detail
