// Accessors, API getters and origins of a parsed URL.
#include "url/url.h"

#include <string>

#include "errors.h"
#include "scheme.h"
#include "url_builder.h"

namespace url {

std::expected<Url, ParseError> Url::parse(std::string_view input, const Url* base) {
  return UrlBuilder::parse(input, base);
}

// A base that fails to parse is reported as INVALID_BASE, not with the base's own error, and input
// is never parsed in that case.
std::expected<Url, ParseError> Url::parse(std::string_view input, std::string_view base) {
  auto base_url = UrlBuilder::parse(base, nullptr);
  if (!base_url) return std::unexpected(ParseError{std::string(detail::error::INVALID_BASE)});
  return UrlBuilder::parse(input, &*base_url);
}

// NONE marks an absent component. fragment_start_ is the offset of the '#' itself, so the query
// ends just before it.
std::uint32_t Url::query_end() const {
  return fragment_start_ != NONE ? fragment_start_ : static_cast<std::uint32_t>(href_.size());
}

std::uint32_t Url::path_end() const { return query_start_ != NONE ? query_start_ : query_end(); }

std::string Url::serialize_without_fragment() const { return href_.substr(0, query_end()); }

std::string_view Url::scheme() const { return slice(0, scheme_end_); }

std::string_view Url::username() const {
  return has_host_ ? slice(scheme_end_ + 3, username_end_) : std::string_view();
}

std::string_view Url::password() const {
  if (username_end_ >= host_start_ || href_[username_end_] != ':') return {};
  return slice(username_end_ + 1, host_start_ - 1);
}

std::optional<std::string_view> Url::host() const {
  if (!has_host_) return std::nullopt;
  return slice(host_start_, host_end_);
}

std::optional<std::uint16_t> Url::port() const { return port_; }

std::string_view Url::path() const { return slice(path_start_, path_end()); }

bool Url::has_opaque_path() const { return opaque_path_; }

std::optional<std::string_view> Url::query() const {
  if (query_start_ == NONE) return std::nullopt;
  return slice(query_start_ + 1, query_end());
}

std::optional<std::string_view> Url::fragment() const {
  if (fragment_start_ == NONE) return std::nullopt;
  return slice(fragment_start_ + 1, static_cast<std::uint32_t>(href_.size()));
}

bool Url::is_special() const {
  return detail::scheme_kind(scheme()) != detail::SchemeKind::kNotSpecial;
}

// The result keeps the trailing ':', for example "https:".
std::string Url::protocol() const { return href_.substr(0, scheme_end_ + 1); }

std::string Url::host_and_port() const {
  if (!has_host_) return {};
  std::string out(slice(host_start_, host_end_));
  if (port_) {
    out += ':';
    out += std::to_string(*port_);
  }
  return out;
}

std::string Url::hostname() const { return std::string(host().value_or("")); }

std::string Url::port_text() const { return port_ ? std::to_string(*port_) : std::string(); }

std::string Url::pathname() const { return std::string(path()); }

// A query that is only "?" gives "" here, while query() returns an empty view instead of nullopt.
std::string Url::search() const {
  if (query_start_ == NONE || query_start_ + 1 == query_end()) return {};
  return std::string(slice(query_start_, query_end()));
}

std::string Url::hash() const {
  if (fragment_start_ == NONE || fragment_start_ + 1 == href_.size()) return {};
  return href_.substr(fragment_start_);
}

// Special schemes other than file get a tuple origin; file URLs get an opaque one.
Origin Url::origin() const {
  using detail::SchemeKind;
  switch (detail::scheme_kind(scheme())) {
    case SchemeKind::kHttp:
    case SchemeKind::kHttps:
    case SchemeKind::kWs:
    case SchemeKind::kWss:
    case SchemeKind::kFtp:
      return Origin::tuple(std::string(scheme()), hostname(), port_);
    case SchemeKind::kFile:
      return Origin::opaque();
    case SchemeKind::kNotSpecial:
      break;
  }
  if (scheme() != "blob") return Origin::opaque();
  // A blob URL without an entry takes the origin of the URL in its path, if
  // that is an http(s) URL.
  auto inner = UrlBuilder::parse(path(), nullptr);
  if (!inner) return Origin::opaque();
  auto kind = detail::scheme_kind(inner->scheme());
  if (kind != SchemeKind::kHttp && kind != SchemeKind::kHttps) return Origin::opaque();
  // Recurses only after checking that the inner URL is http(s), so the recursion ends one level
  // down.
  return inner->origin();
}

Origin Origin::opaque() { return Origin(); }

Origin Origin::tuple(std::string scheme, std::string host, std::optional<std::uint16_t> port) {
  Origin origin;
  origin.opaque_ = false;
  origin.scheme_ = std::move(scheme);
  origin.host_ = std::move(host);
  origin.port_ = port;
  return origin;
}

std::string Origin::serialize() const {
  if (opaque_) return "null";
  std::string out = scheme_ + "://" + host_;
  if (port_) {
    out += ':';
    out += std::to_string(*port_);
  }
  return out;
}

bool operator==(const Origin& a, const Origin& b) {
  // An opaque origin compares unequal to everything, itself included.
  if (a.opaque_ || b.opaque_) return false;
  return a.scheme_ == b.scheme_ && a.host_ == b.host_ && a.port_ == b.port_;
}

}  // namespace url
