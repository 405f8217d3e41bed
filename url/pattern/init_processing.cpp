/*
 * Builds the component set for a URL pattern, or for a URL to test against one. Components missing
 * from the init are first inherited from a parsed base URL, then each given component is
 * normalised and stored. Inheritance cascades in component order: a component comes from the base
 * only when no earlier, more significant component was given, and username and password are never
 * inherited for a pattern. For a pattern, inherited text is escaped and given text is kept
 * verbatim; for a URL, given text goes through its canonicalize_* function, and the first failure
 * aborts with that message.
 */
#include "init_processing.h"

#include <optional>
#include <string_view>

#include "canonicalize.h"
#include "regexp_generator.h"

namespace url::pattern {

namespace {

std::string base_url_string(std::string_view input, InitType type) {
  if (type != InitType::pattern) return std::string(input);
  return escape_pattern_string(input);
}

// A leading '/' makes a pathname absolute in both modes; a pattern may also start with an escaped
// slash "\/" or a group "{/". For example "{/foo}?" counts as absolute, while "foo" or "\x" does
// not.
bool is_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::url) return false;
  if (input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

// Runs `canonicalize` for a URL, returns the value unchanged for a pattern.
template <typename Canonicalize>
Canonical process(std::string_view value, InitType type, Canonicalize canonicalize) {
  if (type == InitType::pattern) return std::string(value);
  return canonicalize(value);
}

std::string_view strip_prefix(std::string_view value, char c) {
  if (!value.empty() && value.front() == c) value.remove_prefix(1);
  return value;
}

}  // namespace

std::expected<UrlPatternInit, std::string> process_init(const UrlPatternInit& init, InitType type) {
  UrlPatternInit result;
  if (type == InitType::url) {
    // For a URL every component starts as an empty string, so the result always holds all eight;
    // for a pattern, components that are never set stay absent.
    result.protocol = result.username = result.password = result.hostname = result.port =
        result.pathname = result.search = result.hash = "";
  }
  std::optional<Url> base_url;
  if (init.base_url) {
    auto parsed = Url::parse(*init.base_url);
    if (!parsed) return std::unexpected("invalid base URL: " + parsed.error().description);
    base_url = std::move(*parsed);
    const Url& base = *base_url;
    if (!init.protocol) result.protocol = base_url_string(base.scheme(), type);
    if (type != InitType::pattern && !init.protocol && !init.hostname && !init.port &&
        !init.username) {
      result.username = base_url_string(base.username(), type);
    }
    if (type != InitType::pattern && !init.protocol && !init.hostname && !init.port &&
        !init.username && !init.password) {
      result.password = base_url_string(base.password(), type);
    }
    if (!init.protocol && !init.hostname) {
      result.hostname = base_url_string(base.host().value_or(""), type);
    }
    if (!init.protocol && !init.hostname && !init.port) {
      // The base port is stored as decimal text, for example 8080 becomes "8080", and it is not
      // escaped even for a pattern; a base without a port gives an empty string.
      result.port = base.port() ? std::to_string(*base.port()) : std::string();
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname) {
      result.pathname = base_url_string(base.pathname(), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search) {
      result.search = base_url_string(base.query().value_or(""), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search &&
        !init.hash) {
      result.hash = base_url_string(base.fragment().value_or(""), type);
    }
  }
  if (init.protocol) {
    std::string_view stripped = *init.protocol;
    // One trailing ':' is dropped, so "https:" and "https" give the same protocol.
    if (!stripped.empty() && stripped.back() == ':') stripped.remove_suffix(1);
    auto value = process(stripped, type, canonicalize_protocol);
    if (!value) return std::unexpected(value.error());
    result.protocol = std::move(*value);
  }
  if (init.username) {
    auto value = process(*init.username, type, canonicalize_username);
    if (!value) return std::unexpected(value.error());
    result.username = std::move(*value);
  }
  if (init.password) {
    auto value = process(*init.password, type, canonicalize_password);
    if (!value) return std::unexpected(value.error());
    result.password = std::move(*value);
  }
  if (init.hostname) {
    auto value = process(*init.hostname, type, canonicalize_hostname);
    if (!value) return std::unexpected(value.error());
    result.hostname = std::move(*value);
  }
  // Taken before the port and pathname are handled, so both see the final protocol, whether it was
  // given or inherited; an absent protocol reads as empty.
  const std::string protocol = result.protocol.value_or("");
  if (init.port) {
    auto value = process(*init.port, type,
                         [&](std::string_view port) { return canonicalize_port(port, protocol); });
    if (!value) return std::unexpected(value.error());
    result.port = std::move(*value);
  }
  if (init.pathname) {
    std::string pathname = *init.pathname;
    // A relative pathname is resolved against the base path up to and including its last '/'. For
    // example, base "/a/b" with "c" gives "/a/c"; a base with an opaque path or with no slash
    // leaves it unchanged.
    if (base_url && !base_url->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
      const std::string base_path = base_url_string(base_url->pathname(), type);
      const std::size_t slash = base_path.rfind('/');
      if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
    }
    auto value = process(pathname, type, [&](std::string_view path) {
      // Special schemes and an empty protocol get hierarchical path canonicalisation; any other
      // scheme is treated as an opaque path.
      if (is_special_scheme(protocol) || protocol.empty()) return canonicalize_pathname(path);
      return canonicalize_opaque_pathname(path);
    });
    if (!value) return std::unexpected(value.error());
    result.pathname = std::move(*value);
  }
  if (init.search) {
    // One leading '?' here, and one leading '#' for the hash below, is removed before processing.
    auto value = process(strip_prefix(*init.search, '?'), type, canonicalize_search);
    if (!value) return std::unexpected(value.error());
    result.search = std::move(*value);
  }
  if (init.hash) {
    auto value = process(strip_prefix(*init.hash, '#'), type, canonicalize_hash);
    if (!value) return std::unexpected(value.error());
    result.hash = std::move(*value);
  }
  return result;
}

}  // namespace url::pattern
