#include "canonicalize.h"

#include "url/url.h"

namespace url::pattern {

namespace {

constexpr std::string_view DUMMY_INPUT = "https://dummy.invalid/";
// A second dummy with another host and a port: a setter leaves a URL alone on
// failure, so a value failed exactly when the two dummies still differ.
constexpr std::string_view OTHER_DUMMY_INPUT = "https://other-dummy.invalid:1/";

Url dummy(std::string_view input = DUMMY_INPUT) { return *Url::parse(input); }

std::unexpected<std::string> failure(std::string_view component, std::string_view value) {
  return std::unexpected("invalid " + std::string(component) + " '" + std::string(value) + "'");
}

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

std::string_view default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return "80";
  if (scheme == "https" || scheme == "wss") return "443";
  if (scheme == "ftp") return "21";
  return "";
}

Canonical canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  auto parsed = Url::parse(std::string(value) + "://dummy.invalid/");
  if (!parsed) return failure("protocol", value);
  return std::string(parsed->scheme());
}

Canonical canonicalize_username(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy();
  url.set_username(value);
  return std::string(url.username());
}

Canonical canonicalize_password(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy();
  url.set_password(value);
  return std::string(url.password());
}

Canonical canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy();
  Url other = dummy(OTHER_DUMMY_INPUT);
  url.set_hostname(value);
  other.set_hostname(value);
  const std::string host(url.host().value_or(""));
  if (host != other.host().value_or("")) return failure("hostname", value);
  return host;
}

Canonical canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  for (char c : value) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '[' && c != ']' && c != ':') return failure("IPv6 hostname", value);
    result += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return result;
}

Canonical canonicalize_port(std::string_view value, std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  // The scheme only matters for its default port; without one (or for a
  // scheme without a default port) a non-special dummy has none either.
  std::string scheme = "dummy";
  if (protocol && !default_port(*protocol).empty()) scheme = std::string(*protocol);
  Url url = dummy(scheme + "://dummy.invalid/");
  Url other = dummy(scheme + "://other-dummy.invalid:1/");
  url.set_port(value);
  other.set_port(value);
  if (url.port() != other.port()) return failure("port", value);
  return url.port() ? std::to_string(*url.port()) : std::string();
}

Canonical canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  const bool leading_slash = value.front() == '/';
  // The parser puts a "/" before a path that lacks one; "/-" keeps it (and a
  // leading "." segment) from changing the text, and is cut off again.
  std::string modified = leading_slash ? "" : "/-";
  modified += value;
  Url url = dummy();
  url.set_pathname(modified);
  std::string result = url.pathname();
  if (!leading_slash) result.erase(0, std::min<std::size_t>(2, result.size()));
  return result;
}

Canonical canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  // No setter reaches the opaque-path state, so this does what that state
  // does: drop tabs and newlines, percent-encode the C0 control set.
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(value.size());
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\t' || byte == '\n' || byte == '\r') continue;
    if (byte < 0x20 || byte > 0x7E) {
      result += '%';
      result += HEX[byte >> 4];
      result += HEX[byte & 0xF];
    } else {
      result += c;
    }
  }
  return result;
}

Canonical canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy();
  // The setter drops one leading "?"; the extra one keeps the value whole.
  url.set_search("?" + std::string(value));
  return std::string(url.query().value_or(""));
}

Canonical canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy();
  url.set_hash("#" + std::string(value));
  return std::string(url.fragment().value_or(""));
}

}  // namespace url::pattern
