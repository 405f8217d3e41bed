/*
 * Builds and runs URL patterns made of eight components. parse normalises an init, taken either
 * directly or from a constructor string, fills missing components with "*", and compiles each one
 * with its own canonicaliser and options into one Compiled value. exec turns a Url, a string or an
 * init into eight input strings and matches them from protocol to hash, succeeding only if all
 * eight match. test reports whether exec found a match, and the accessors return each component's
 * pattern string.
 */
#include "url/url_pattern.h"

#include <array>

#include "canonicalize.h"
#include "component.h"
#include "constructor_string_parser.h"
#include "init_processing.h"
#include "protocol_component.h"

namespace url {

namespace pattern {
// The field order, protocol through hash, is the order used by every eight-element array in this
// file.
struct Components {
  Component protocol, username, password, hostname, port, pathname, search, hash;
};
}  // namespace pattern

using pattern::Component;

struct UrlPattern::Compiled : pattern::Components {};

namespace {

// "hostname pattern is an IPv6 address"
bool is_ipv6_hostname_pattern(std::string_view input) {
  // True for input such as "[::1]", "{[" or "\["; a single "[" is too short to count.
  if (input.size() < 2) return false;
  return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

struct ComponentInputs {
  std::array<std::string, 8> values;  // protocol, username, ..., hash
};

// An absent host, query or fragment becomes an empty string, as does an absent port; a present
// port is written in decimal.
ComponentInputs inputs_of(const Url& url) {
  return {{std::string(url.scheme()), std::string(url.username()), std::string(url.password()),
           std::string(url.host().value_or("")),
           url.port() ? std::to_string(*url.port()) : std::string(), url.pathname(),
           std::string(url.query().value_or("")), std::string(url.fragment().value_or(""))}};
}

// Group values are paired with names by position, stopping at the shorter list; a group that took
// no part keeps nullopt.
UrlPatternComponentResult component_result(const Component& component, std::string input,
                                           std::vector<std::optional<std::string>> groups) {
  UrlPatternComponentResult result{std::move(input), {}};
  const auto& names = component.group_names();
  for (std::size_t index = 0; index < names.size() && index < groups.size(); ++index) {
    result.groups[names[index]] = std::move(groups[index]);
  }
  return result;
}

}  // namespace

// A pattern without a protocol needs a base URL; the base is stored in the init so that
// process_init can use it.
std::expected<UrlPattern, std::string> UrlPattern::parse(std::string_view constructor_string,
                                                         std::optional<std::string_view> base_url,
                                                         UrlPatternOptions options) {
  auto init = pattern::parse_constructor_string(constructor_string);
  if (!init) return std::unexpected(init.error());
  if (!base_url && !init->protocol) {
    return std::unexpected("relative pattern without a base URL");
  }
  if (base_url) init->base_url = std::string(*base_url);
  return parse(*init, options);
}

std::expected<UrlPattern, std::string> UrlPattern::parse(const UrlPatternInit& init,
                                                         UrlPatternOptions options) {
  auto processed = pattern::process_init(init, pattern::InitType::pattern);
  if (!processed) return std::unexpected(processed.error());
  UrlPatternInit& values = *processed;
  for (auto* component : {&values.protocol, &values.username, &values.password, &values.hostname,
                          &values.port, &values.pathname, &values.search, &values.hash}) {
    // A missing component becomes "*", a full wildcard that accepts any value.
    if (!*component) *component = "*";
  }
  // The protocol is compared as literal pattern text, so a port equal to the scheme's default is
  // dropped only for an exact special scheme such as "http" with port "80", not for "http*".
  if (pattern::is_special_scheme(*values.protocol) &&
      *values.port == pattern::default_port(*values.protocol)) {
    values.port = "";
  }

  // ignore_case reaches only the pathname, search and hash; the other components compile with
  // fixed option sets.
  pattern::Options compile_options = pattern::DEFAULT_OPTIONS;
  compile_options.ignore_case = options.ignore_case;
  pattern::Options path_options = pattern::PATHNAME_OPTIONS;
  path_options.ignore_case = options.ignore_case;
  const auto port_callback = [](std::string_view value) {
    return pattern::canonicalize_port(value);
  };

  auto protocol = Component::compile(*values.protocol, pattern::canonicalize_protocol,
                                     pattern::DEFAULT_OPTIONS);
  if (!protocol) return std::unexpected(protocol.error());
  auto username = Component::compile(*values.username, pattern::canonicalize_username,
                                     pattern::DEFAULT_OPTIONS);
  if (!username) return std::unexpected(username.error());
  auto password = Component::compile(*values.password, pattern::canonicalize_password,
                                     pattern::DEFAULT_OPTIONS);
  if (!password) return std::unexpected(password.error());
  // The hostname canonicaliser is chosen from the raw pattern text, before compilation.
  auto hostname = Component::compile(*values.hostname,
                                     is_ipv6_hostname_pattern(*values.hostname)
                                         ? pattern::canonicalize_ipv6_hostname
                                         : pattern::canonicalize_hostname,
                                     pattern::HOSTNAME_OPTIONS);
  if (!hostname) return std::unexpected(hostname.error());
  auto port = Component::compile(*values.port, port_callback, pattern::DEFAULT_OPTIONS);
  if (!port) return std::unexpected(port.error());
  // The pathname setup depends on the compiled protocol, so protocol must be compiled first;
  // patterns whose protocol can match a special scheme get path options and path canonicalisation.
  auto pathname =
      pattern::matches_special_scheme(*protocol)
          ? Component::compile(*values.pathname, pattern::canonicalize_pathname, path_options)
          : Component::compile(*values.pathname, pattern::canonicalize_opaque_pathname,
                               compile_options);
  // Compilation stops at the first component that fails and returns its error.
  if (!pathname) return std::unexpected(pathname.error());
  auto search = Component::compile(*values.search, pattern::canonicalize_search, compile_options);
  if (!search) return std::unexpected(search.error());
  auto hash = Component::compile(*values.hash, pattern::canonicalize_hash, compile_options);
  if (!hash) return std::unexpected(hash.error());

  return UrlPattern(std::make_shared<const Compiled>(Compiled{pattern::Components{
      std::move(*protocol), std::move(*username), std::move(*password), std::move(*hostname),
      std::move(*port), std::move(*pathname), std::move(*search), std::move(*hash)}}));
}

namespace {

// All eight components are matched before any results are built, so a mismatch returns at once
// without doing result work.
std::optional<UrlPatternResult> match_components(const pattern::Components& compiled,
                                                 ComponentInputs inputs) {
  const std::array<const Component*, 8> components = {
      &compiled.protocol, &compiled.username, &compiled.password, &compiled.hostname,
      &compiled.port,     &compiled.pathname, &compiled.search,   &compiled.hash};
  std::array<std::vector<std::optional<std::string>>, 8> groups;
  for (std::size_t index = 0; index < components.size(); ++index) {
    auto matched = components[index]->match(inputs.values[index]);
    if (!matched) return std::nullopt;
    groups[index] = std::move(*matched);
  }
  std::array<UrlPatternComponentResult, 8> results;
  for (std::size_t index = 0; index < components.size(); ++index) {
    results[index] = component_result(*components[index], std::move(inputs.values[index]),
                                      std::move(groups[index]));
  }
  return UrlPatternResult{std::move(results[0]), std::move(results[1]), std::move(results[2]),
                          std::move(results[3]), std::move(results[4]), std::move(results[5]),
                          std::move(results[6]), std::move(results[7])};
}

}  // namespace

std::optional<UrlPatternResult> UrlPattern::exec(const Url& input) const {
  return match_components(*compiled_, inputs_of(input));
}

// If the base URL or the input fails to parse, the result is simply no match, not an error.
std::optional<UrlPatternResult> UrlPattern::exec(std::string_view input,
                                                 std::optional<std::string_view> base_url) const {
  std::optional<Url> base;
  if (base_url) {
    auto parsed = Url::parse(*base_url);
    if (!parsed) return std::nullopt;
    base = std::move(*parsed);
  }
  auto url = Url::parse(input, base ? &*base : nullptr);
  if (!url) return std::nullopt;
  return exec(*url);
}

// The input is processed as a URL rather than as a pattern, and a processing failure counts as no
// match.
std::optional<UrlPatternResult> UrlPattern::exec(const UrlPatternInit& input) const {
  auto processed = pattern::process_init(input, pattern::InitType::url);
  if (!processed) return std::nullopt;
  return match_components(*compiled_,
                          {{std::move(*processed->protocol), std::move(*processed->username),
                            std::move(*processed->password), std::move(*processed->hostname),
                            std::move(*processed->port), std::move(*processed->pathname),
                            std::move(*processed->search), std::move(*processed->hash)}});
}

bool UrlPattern::test(const Url& input) const { return exec(input).has_value(); }
bool UrlPattern::test(std::string_view input, std::optional<std::string_view> base_url) const {
  return exec(input, base_url).has_value();
}
bool UrlPattern::test(const UrlPatternInit& input) const { return exec(input).has_value(); }

// These return references into the compiled state held by the pattern.
const std::string& UrlPattern::protocol() const { return compiled_->protocol.pattern_string(); }
const std::string& UrlPattern::username() const { return compiled_->username.pattern_string(); }
const std::string& UrlPattern::password() const { return compiled_->password.pattern_string(); }
const std::string& UrlPattern::hostname() const { return compiled_->hostname.pattern_string(); }
const std::string& UrlPattern::port() const { return compiled_->port.pattern_string(); }
const std::string& UrlPattern::pathname() const { return compiled_->pathname.pattern_string(); }
const std::string& UrlPattern::search() const { return compiled_->search.pattern_string(); }
const std::string& UrlPattern::hash() const { return compiled_->hash.pattern_string(); }

// True as soon as any one component reports a regexp group.
bool UrlPattern::has_regexp_groups() const {
  for (const Component* component :
       {&compiled_->protocol, &compiled_->username, &compiled_->password, &compiled_->hostname,
        &compiled_->port, &compiled_->pathname, &compiled_->search, &compiled_->hash}) {
    if (component->has_regexp_groups()) return true;
  }
  return false;
}

}  // namespace url
