/*
 * Parses a URL host and appends its serialised form. append_host picks one of three forms:
 * bracketed IPv6 for any scheme, an opaque host for non-special schemes, or a domain. A plain
 * ASCII domain is lower-cased in place; any other domain is percent-decoded, UTF-8-repaired and
 * run through domain to ASCII. In both paths a domain whose last label is numeric is reparsed and
 * written as IPv4.
 */
#include "host.h"

#include "ascii.h"
#include "domain_to_ascii.h"
#include "errors.h"
#include "host_chars.h"
#include "ip_address.h"
#include "percent_encode.h"
#include "utf8.h"

namespace url::detail {
namespace {

// Any forbidden host code point fails. The rest is appended, percent-encoded by C0_CONTROL_SET.
std::expected<void, std::string_view> append_opaque_host(std::string& out, std::string_view input) {
  for (char c : input)
    if (is_forbidden_host_code_point(c)) return std::unexpected(error::INVALID_HOST_CHARACTER);
  append_percent_encoded(out, input, C0_CONTROL_SET);
  return {};
}

// Serialises an ASCII domain, or the IPv4 address it spells.
std::expected<void, std::string_view> append_ascii_domain(std::string& out,
                                                          std::string_view domain) {
  if (!ends_in_number(domain)) {
    out += domain;
    return {};
  }
  auto address = parse_ipv4(domain);
  if (!address) return std::unexpected(error::INVALID_IPV4);
  append_ipv4(out, *address);
  return {};
}

// Plain ASCII without '%' and without "xn--" labels: domain to ASCII is only
// lower-casing then.
bool is_simple_domain(std::string_view input) {
  bool label_start = true;
  for (std::size_t i = 0; i < input.size(); ++i) {
    char c = input[i];
    if (static_cast<unsigned char>(c) >= 0x80 || c == '%') return false;
    // "xn--" counts only at a label start: "axn--b" stays simple, but "a.xn--b" does not.
    if (label_start && (c == 'x' || c == 'X') && input.size() - i >= 4 &&
        equals_ignore_case(input.substr(i, 4), "xn--"))
      return false;
    label_start = c == '.';
  }
  return true;
}

}  // namespace

std::expected<void, std::string_view> append_host(std::string& out, std::string_view input,
                                                  bool special) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::unexpected(error::INVALID_IPV6);
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::unexpected(error::INVALID_IPV6);
    out += '[';
    append_ipv6(out, *address);
    out += ']';
    return {};
  }
  if (!special) return append_opaque_host(out, input);

  if (is_simple_domain(input)) {
    // Lower-cases straight into out and checks the result there. A numeric domain is copied out
    // first, because domain views out, which is then truncated and rewritten as IPv4.
    const std::size_t start = out.size();
    append_lower(out, input);
    std::string_view domain(out.data() + start, out.size() - start);
    if (has_forbidden_domain_code_point(domain))
      return std::unexpected(error::INVALID_DOMAIN_CHARACTER);
    if (!ends_in_number(domain)) return {};
    std::string copy(domain);
    out.resize(start);
    return append_ascii_domain(out, copy);
  }

  std::string decoded = percent_decode(input);
  if (!is_valid_utf8(decoded)) decoded = repair_utf8(decoded);
  auto ascii = to_ascii_domain(decoded, false);
  if (!ascii) return std::unexpected(ascii.error());
  return append_ascii_domain(out, *ascii);
}

}  // namespace url::detail
