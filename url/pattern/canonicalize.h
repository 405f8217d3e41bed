// The encoding callbacks: each canonicalises one component's text through the
// URL parser, by way of the setters of a dummy URL.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace url::pattern {

using Canonical = std::expected<std::string, std::string>;

Canonical canonicalize_protocol(std::string_view value);
Canonical canonicalize_username(std::string_view value);
Canonical canonicalize_password(std::string_view value);
Canonical canonicalize_hostname(std::string_view value);
Canonical canonicalize_ipv6_hostname(std::string_view value);
Canonical canonicalize_port(std::string_view value,
                            std::optional<std::string_view> protocol = std::nullopt);
Canonical canonicalize_pathname(std::string_view value);
Canonical canonicalize_opaque_pathname(std::string_view value);
Canonical canonicalize_search(std::string_view value);
Canonical canonicalize_hash(std::string_view value);

bool is_special_scheme(std::string_view scheme);
// The special scheme's default port in decimal, or empty.
std::string_view default_port(std::string_view scheme);

}  // namespace url::pattern
