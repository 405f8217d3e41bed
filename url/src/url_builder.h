// Builds Url values: the basic URL parser, and the decomposition into a
// mutable record and back that the setters use.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "scheme.h"
#include "url/url.h"

namespace url {

// A URL record with serialised components, for setters.
struct UrlParts {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  std::string path;  // serialised: "/seg/seg", or the opaque path
  bool opaque_path = false;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

class UrlBuilder {
 public:
  static std::expected<Url, ParseError> parse(std::string_view input, const Url* base);
  static UrlParts decompose(const Url& url);
  // nullopt when the serialisation would outgrow the 32-bit offsets.
  static std::optional<Url> assemble(const UrlParts& parts);
  // Setters ignore longer values (the parser refuses longer input too).
  static constexpr std::size_t MAX_VALUE = std::size_t{1} << 28;

 private:
  // Offsets are 32-bit. Percent-encoding at most triples the parser's input,
  // and a base adds at most its own length.
  static constexpr std::size_t MAX_INPUT = MAX_VALUE;
  static constexpr std::size_t MAX_LENGTH = std::size_t{1} << 31;

  using Status = std::expected<void, std::string_view>;

  UrlBuilder(std::string_view input, const Url* base) : in_(input), base_(base) {}

  Status run();
  Status with_scheme(std::size_t colon);
  Status without_scheme();
  Status relative(std::size_t p);
  Status authority(std::size_t p);
  Status port(std::string_view digits);
  Status path_start(std::size_t p);
  Status path(std::size_t p);
  Status opaque_path(std::size_t p);
  Status query(std::size_t p);
  Status fragment(std::size_t p);
  Status file(std::size_t p, const Url* file_base);
  Status file_host(std::size_t p);

  std::size_t skip_slashes(std::size_t p) const;
  void no_host();
  void begin_host();
  void begin_path() { url_.path_start_ = size(); }
  void copy_base_authority();
  void copy_base_path();
  void copy_base_query();
  void finish();
  std::uint32_t size() const { return static_cast<std::uint32_t>(url_.href_.size()); }
  bool special() const { return kind_ != detail::SchemeKind::kNotSpecial; }

  Url url_;
  std::string_view in_;
  const Url* base_;
  detail::SchemeKind kind_ = detail::SchemeKind::kNotSpecial;
};

}  // namespace url
