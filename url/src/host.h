// The host parser and serialiser: domains (through IDNA), IPv4, IPv6 and
// opaque hosts.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace url::detail {

// Parses input as the host of a URL whose scheme is special (domain, IPv4 or
// IPv6) or not (opaque host or IPv6), and appends the serialised host to out.
// On failure out may hold a partial host; the caller drops it.
std::expected<void, std::string_view> append_host(std::string& out, std::string_view input,
                                                  bool special);

}  // namespace url::detail
