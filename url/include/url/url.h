// WHATWG URL Standard: parsing, serialising, accessors and setters.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace url {

// Why a parse failed. The description is stable: callers carry it into
// user-visible messages ("relative URL without a base", "empty host", ...).
struct ParseError {
  std::string description;
  friend bool operator==(const ParseError&, const ParseError&) = default;
};

// An origin: opaque, or a (scheme, host, port) tuple.
class Origin {
 public:
  static Origin opaque();
  static Origin tuple(std::string scheme, std::string host, std::optional<std::uint16_t> port);

  bool is_opaque() const { return opaque_; }
  // ASCII serialisation: "null" for an opaque origin, else scheme "://" host [":" port].
  std::string serialize() const;

  // Same origin: two tuples with equal parts; an opaque origin equals nothing
  // but itself (copies of one opaque origin are not tracked, so never equal).
  friend bool operator==(const Origin& a, const Origin& b);

 private:
  bool opaque_ = true;
  std::string scheme_;
  std::string host_;
  std::optional<std::uint16_t> port_;
};

class Url {
 public:
  // The basic URL parser, with an optional base URL.
  [[nodiscard]] static std::expected<Url, ParseError> parse(std::string_view input,
                                                            const Url* base = nullptr);
  [[nodiscard]] static std::expected<Url, ParseError> parse(std::string_view input,
                                                            std::string_view base);

  // Serialisation (the href), and without the fragment.
  const std::string& href() const { return href_; }
  std::string serialize_without_fragment() const;

  // Raw components, as the standard's URL record holds them (serialised form).
  std::string_view scheme() const;  // "https", no ':'
  std::string_view username() const;
  std::string_view password() const;
  std::optional<std::string_view> host() const;  // serialised host; nullopt when null
  std::optional<std::uint16_t> port() const;     // nullopt when null (default ports are null)
  std::string_view path() const;                 // serialised path ("" or "/a/b" or opaque)
  bool has_opaque_path() const;
  std::optional<std::string_view> query() const;     // without '?'; nullopt when null
  std::optional<std::string_view> fragment() const;  // without '#'; nullopt when null
  bool is_special() const;

  // The URL API getters (as `new URL(...)` has them in a browser).
  std::string protocol() const;       // scheme + ":"
  std::string host_and_port() const;  // the `host` getter
  std::string hostname() const;
  std::string port_text() const;
  std::string pathname() const;
  std::string search() const;  // "" or "?" + query
  std::string hash() const;    // "" or "#" + fragment

  Origin origin() const;

  // The URL API setters, with the standard's state-override rules.
  // A value the standard ignores leaves the URL unchanged.
  void set_href(std::string_view value);  // ignored when the value does not parse
  void set_protocol(std::string_view value);
  void set_username(std::string_view value);
  void set_password(std::string_view value);
  void set_host(std::string_view value);
  void set_hostname(std::string_view value);
  void set_port(std::string_view value);
  void set_pathname(std::string_view value);
  void set_search(std::string_view value);
  void set_hash(std::string_view value);

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  Url() = default;
  friend class UrlBuilder;

  static constexpr std::uint32_t NONE = UINT32_MAX;
  std::string_view slice(std::uint32_t begin, std::uint32_t end) const {
    return std::string_view(href_).substr(begin, end - begin);
  }
  std::uint32_t query_end() const;  // end of the query, or of the path without one
  std::uint32_t path_end() const;

  // The serialisation with offsets of each component, kept in step by every change.
  std::string href_;
  std::uint32_t scheme_end_ = 0;         // index of ':'
  std::uint32_t username_end_ = 0;       // a ':' here starts the password
  std::uint32_t host_start_ = 0;         // after the '@' of credentials
  std::uint32_t host_end_ = 0;           // the port, if any, follows as ":digits"
  std::uint32_t path_start_ = 0;         // after the "/." a host-less "//" path needs
  std::uint32_t query_start_ = NONE;     // index of '?'
  std::uint32_t fragment_start_ = NONE;  // index of '#'
  std::optional<std::uint16_t> port_;
  bool has_host_ = false;
  bool opaque_path_ = false;
};

// Domain to ASCII (UTS #46 through ICU, with the flags the standard names),
// exposed for the host conformance tests.
[[nodiscard]] std::expected<std::string, ParseError> domain_to_ascii(std::string_view domain,
                                                                     bool be_strict = false);

}  // namespace url
