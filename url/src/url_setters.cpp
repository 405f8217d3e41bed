// The URL API setters. Each one follows the parser's state-override rules
// on a decomposed record and reassembles the serialisation.
#include <string>

#include "ascii.h"
#include "host.h"
#include "path.h"
#include "percent_encode.h"
#include "url_builder.h"
#include "utf8.h"

namespace url {

using detail::SchemeKind;

namespace {

std::string repaired(std::string_view value) {
  // Invalid UTF-8 is repaired; valid input is copied unchanged.
  return detail::is_valid_utf8(value) ? std::string(value) : detail::repair_utf8(value);
}

// The parser drops tabs and newlines from a setter's value too.
std::string parser_input(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value)
    if (!detail::is_tab_or_newline(c)) out += c;
  return repaired(out);
}

// Leading digits as a port; nullopt when there are none or the number is too big.
std::optional<std::uint32_t> leading_port(std::string_view input) {
  std::uint32_t value = 0;
  std::size_t i = 0;
  for (; i < input.size() && detail::is_digit(input[i]); ++i) {
    value = value * 10 + static_cast<std::uint32_t>(input[i] - '0');
    // Checking per digit keeps value from overflowing on long digit runs.
    if (value > 65535) return std::nullopt;
  }
  if (i == 0) return std::nullopt;
  return value;
}

std::optional<std::uint16_t> port_unless_default(std::uint32_t value, SchemeKind kind) {
  // With no default, as for non-special or file schemes, the port is always kept.
  if (value == detail::default_port(kind)) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// A value that would make the URL too long for its offsets is ignored.
void commit(Url& url, const UrlParts& parts) {
  // When assemble refuses the record, the URL is left as it was.
  if (auto built = UrlBuilder::assemble(parts)) url = std::move(*built);
}

std::optional<std::string> parse_host(std::string_view input, bool special) {
  std::string host;
  // Parsing into an empty string means the result holds only the host serialisation.
  if (!detail::append_host(host, input, special)) return std::nullopt;
  return host;
}

}  // namespace

void Url::set_href(std::string_view value) {
  // A value that does not parse as a whole URL leaves this one unchanged.
  if (auto parsed = parse(value)) *this = std::move(*parsed);
}

void Url::set_protocol(std::string_view value) {
  if (value.size() > UrlBuilder::MAX_VALUE) return;
  const std::string input = parser_input(value);
  // The scheme must start with a letter; otherwise the value is ignored.
  if (input.empty() || !detail::is_alpha(input[0])) return;
  std::size_t end = 1;
  while (end < input.size() && (detail::is_alnum(input[end]) || input[end] == '+' ||
                                input[end] == '-' || input[end] == '.'))
    ++end;
  // The value is parsed with a ':' appended, so the end of input ends the scheme too.
  if (end < input.size() && input[end] != ':') return;
  std::string scheme;
  detail::append_lower(scheme, std::string_view(input).substr(0, end));
  const SchemeKind old_kind = detail::scheme_kind(this->scheme());
  const SchemeKind new_kind = detail::scheme_kind(scheme);
  // The scheme may not switch between special and non-special, in either direction.
  if ((old_kind == SchemeKind::kNotSpecial) != (new_kind == SchemeKind::kNotSpecial)) return;
  const bool credentials = !username().empty() || !password().empty();
  // A URL becomes file only when it has no credentials and no port.
  if (new_kind == SchemeKind::kFile && (credentials || port_)) return;
  // A file URL whose host is empty keeps its scheme.
  if (old_kind == SchemeKind::kFile && host() == std::string_view()) return;
  UrlParts parts = UrlBuilder::decompose(*this);
  parts.scheme = std::move(scheme);
  if (parts.port && parts.port == detail::default_port(new_kind)) parts.port.reset();
  commit(*this, parts);
}

namespace {

bool cannot_have_credentials_or_port(const Url& url) {
  // True when there is no host, when the host is empty, or when the scheme is file.
  return !url.host() || url.host()->empty() || url.scheme() == "file";
}

}  // namespace

void Url::set_username(std::string_view value) {
  if (value.size() > UrlBuilder::MAX_VALUE) return;
  if (cannot_have_credentials_or_port(*this)) return;
  UrlParts parts = UrlBuilder::decompose(*this);
  parts.username.clear();
  // repaired, not parser_input, is used, so tabs and newlines are kept and then encoded (a tab
  // becomes %09).
  detail::append_percent_encoded(parts.username, repaired(value), detail::USERINFO_SET);
  commit(*this, parts);
}

void Url::set_password(std::string_view value) {
  if (value.size() > UrlBuilder::MAX_VALUE) return;
  if (cannot_have_credentials_or_port(*this)) return;
  UrlParts parts = UrlBuilder::decompose(*this);
  parts.password.clear();
  detail::append_percent_encoded(parts.password, repaired(value), detail::USERINFO_SET);
  commit(*this, parts);
}

namespace {

// The host state (or hostname state) with state override, applied to parts.
// Returns false when the value is ignored.
bool apply_host(UrlParts& parts, std::string_view input, bool hostname_only) {
  const SchemeKind kind = detail::scheme_kind(parts.scheme);
  const bool special = kind != SchemeKind::kNotSpecial;
  if (kind == SchemeKind::kFile) {
    // File hosts end at '/', '\\', '?' or '#'. A ':' stays in the text passed to parse_host.
    std::string_view host = input.substr(0, input.find_first_of("/\\?#"));
    if (host.empty()) {
      parts.host = std::string();
      return true;
    }
    auto parsed = parse_host(host, true);
    if (!parsed) return false;
    // "localhost" is stored as the empty host, as the parser does for file URLs.
    parts.host = *parsed == "localhost" ? std::string() : std::move(*parsed);
    return true;
  }
  std::size_t end = 0;
  bool in_brackets = false;
  // Stops at a ':' outside brackets or at a path, query or fragment delimiter, so "[::1]:8" splits
  // before ":8".
  for (; end < input.size(); ++end) {
    char c = input[end];
    if (c == ':' && !in_brackets) break;
    if (c == '/' || c == '?' || c == '#' || (special && c == '\\')) break;
    if (c == '[') in_brackets = true;
    if (c == ']') in_brackets = false;
  }
  std::string_view host = input.substr(0, end);
  const bool port_follows = end < input.size() && input[end] == ':';
  if (port_follows) {
    // A host followed by a port cannot be empty, and the hostname setter ignores any value
    // containing such a ':'.
    if (host.empty() || hostname_only) return false;
  } else {
    if (special && host.empty()) return false;
    const bool credentials = !parts.username.empty() || !parts.password.empty();
    // Clearing the host is refused while credentials or a port exist, since an empty host could
    // not carry them.
    if (host.empty() && (credentials || parts.port)) return false;
  }
  auto parsed = parse_host(host, special);
  if (!parsed) return false;
  parts.host = std::move(*parsed);
  // When no port follows, the existing port is left unchanged.
  if (port_follows) {
    // The host stays set even when the port that follows is out of range.
    if (auto port = leading_port(input.substr(end + 1)))
      parts.port = port_unless_default(*port, kind);
  }
  return true;
}

}  // namespace

void Url::set_host(std::string_view value) {
  if (value.size() > UrlBuilder::MAX_VALUE) return;
  // URLs with an opaque path ignore host changes.
  if (opaque_path_) return;
  UrlParts parts = UrlBuilder::decompose(*this);
  if (apply_host(parts, parser_input(value), false)) commit(*this, parts);
}

void Url::set_hostname(std::string_view value) {
  if (value.size() > UrlBuilder::MAX_VALUE) return;
  if (opaque_path_) return;
  UrlParts parts = UrlBuilder::decompose(*this);
  if (apply_host(parts, parser_input(value), true)) commit(*this, parts);
}

void Url::set_port(std::string_view value) {
  if (value.size() > UrlBuilder::MAX_VALUE) return;
  if (cannot_have_credentials_or_port(*this)) return;
  UrlParts parts = UrlBuilder::decompose(*this);
  // An empty value removes the port. Non-digits or an out-of-range number leave the URL unchanged,
  // and "8080x" sets 8080.
  if (value.empty()) {
    parts.port.reset();
  } else {
    auto port = leading_port(parser_input(value));
    if (!port) return;
    // A value equal to the scheme default removes the port.
    parts.port = port_unless_default(*port, detail::scheme_kind(parts.scheme));
  }
  commit(*this, parts);
}

void Url::set_pathname(std::string_view value) {
  if (value.size() > UrlBuilder::MAX_VALUE) return;
  if (opaque_path_) return;
  UrlParts parts = UrlBuilder::decompose(*this);
  const std::string input = parser_input(value);
  const SchemeKind kind = detail::scheme_kind(parts.scheme);
  // The state override makes '?' and '#' part of segments, and PATH_SET encodes them as %3F and
  // %23.
  const detail::PathRules rules{kind != SchemeKind::kNotSpecial, kind == SchemeKind::kFile, true};
  parts.path.clear();
  if (rules.special) {
    const bool slash = !input.empty() && (input[0] == '/' || input[0] == '\\');
    // One leading slash or backslash is skipped, so "a" and "/a" both give "/a", and "" gives "/".
    detail::parse_path(parts.path, 0, input, slash ? 1 : 0, rules);
  } else if (!input.empty()) {
    detail::parse_path(parts.path, 0, input, input[0] == '/' ? 1 : 0, rules);
  } else if (!parts.host) {
    parts.path = "/";
  }
  commit(*this, parts);
}

void Url::set_search(std::string_view value) {
  if (value.size() > UrlBuilder::MAX_VALUE) return;
  UrlParts parts = UrlBuilder::decompose(*this);
  if (value.empty()) {
    parts.query.reset();
  } else {
    // One leading '?' is stripped, so "?" alone sets an empty, present query, serialised as a bare
    // "?".
    if (value.front() == '?') value.remove_prefix(1);
    parts.query = std::string();
    detail::append_percent_encoded(*parts.query, parser_input(value),
                                   is_special() ? detail::SPECIAL_QUERY_SET : detail::QUERY_SET);
  }
  commit(*this, parts);
}

void Url::set_hash(std::string_view value) {
  if (value.size() > UrlBuilder::MAX_VALUE) return;
  UrlParts parts = UrlBuilder::decompose(*this);
  if (value.empty()) {
    parts.fragment.reset();
  } else {
    // One leading '#' is stripped, so "#" alone gives an empty, present fragment.
    if (value.front() == '#') value.remove_prefix(1);
    parts.fragment = std::string();
    detail::append_percent_encoded(*parts.fragment, parser_input(value), detail::FRAGMENT_SET);
  }
  commit(*this, parts);
}

UrlParts UrlBuilder::decompose(const Url& url) {
  UrlParts parts;
  // The components are already serialised and percent-encoded, so assemble copies them unchanged.
  parts.scheme = url.scheme();
  parts.username = url.username();
  parts.password = url.password();
  if (auto host = url.host()) parts.host = std::string(*host);
  parts.port = url.port_;
  parts.path = url.path();
  parts.opaque_path = url.opaque_path_;
  if (auto query = url.query()) parts.query = std::string(*query);
  if (auto fragment = url.fragment()) parts.fragment = std::string(*fragment);
  return parts;
}

std::optional<Url> UrlBuilder::assemble(const UrlParts& parts) {
  // Only component text is summed; separators and port digits add a few bytes. The MAX_LENGTH of
  // 2^31 leaves room for them under the 32-bit offsets.
  const std::size_t length = parts.scheme.size() + parts.username.size() + parts.password.size() +
                             parts.host.value_or("").size() + parts.path.size() +
                             parts.query.value_or("").size() + parts.fragment.value_or("").size();
  if (length > MAX_LENGTH) return std::nullopt;
  Url url;
  std::string& out = url.href_;
  auto offset = [&] { return static_cast<std::uint32_t>(out.size()); };
  out = parts.scheme;
  url.scheme_end_ = offset();
  out += ':';
  if (parts.host) {
    out += "//";
    url.has_host_ = true;
    out += parts.username;
    url.username_end_ = offset();
    // ':' is written only for a non-empty password, and '@' whenever either credential is present.
    if (!parts.password.empty()) {
      out += ':';
      out += parts.password;
    }
    if (!parts.username.empty() || !parts.password.empty()) out += '@';
    url.host_start_ = offset();
    out += *parts.host;
    url.host_end_ = offset();
    if (parts.port) {
      out += ':';
      out += std::to_string(*parts.port);
    }
  } else {
    // With no host, the username and host offsets all point at the path start, so their slices are
    // empty.
    url.username_end_ = url.host_start_ = url.host_end_ = offset();
    // The same "/." guard as finish, so a hostless "//x" path is not read back as an authority.
    if (!parts.opaque_path && parts.path.starts_with("//")) out += "/.";
  }
  url.port_ = parts.port;
  url.opaque_path_ = parts.opaque_path;
  url.path_start_ = offset();
  out += parts.path;
  if (parts.query) {
    // Offsets point at the '?' and '#' separators, as the parser sets them.
    url.query_start_ = offset();
    out += '?';
    out += *parts.query;
  }
  if (parts.fragment) {
    url.fragment_start_ = offset();
    out += '#';
    out += *parts.fragment;
  }
  return url;
}

}  // namespace url
