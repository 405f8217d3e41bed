/*
 * Compiles one URL pattern component: the pattern string is parsed into parts using the
 * component's encoding callback, and a regular expression with group names is generated from them.
 * Matching uses a JsRegexp only when some part is a custom regexp group; otherwise a PartMatcher
 * walks the parts directly. match() then dispatches on whichever matcher compile stored.
 */
#include "component.h"

#include "pattern_parser.h"
#include "regexp_generator.h"

namespace url::pattern {

std::expected<Component, std::string> Component::compile(std::string_view input,
                                                         const EncodingCallback& encode,
                                                         const Options& options) {
  // The limit applies to the input's bytes before any parsing work is done.
  if (input.size() > MAX_PATTERN_LENGTH) return std::unexpected("pattern too long");
  auto parts = parse_pattern_string(input, options, encode);
  if (!parts) return std::unexpected(parts.error());
  auto [regexp, names] = generate_regexp_and_names(*parts, options);
  Component component;
  for (const Part& part : *parts) {
    if (part.type == PartType::regexp) component.has_regexp_groups_ = true;
  }
  // Only custom regexp groups need the regular expression engine; any failure to compile the
  // generated expression is returned as the component's error.
  if (component.has_regexp_groups_) {
    auto compiled = JsRegexp::compile(regexp, options.ignore_case);
    if (!compiled) return std::unexpected(compiled.error());
    component.matcher_ = std::move(*compiled);
  } else {
    component.matcher_ = PartMatcher(*parts, options);
  }
  component.pattern_string_ = generate_pattern_string(*parts, options);
  component.regexp_ = std::move(regexp);
  component.group_names_ = std::move(names);
  return component;
}

std::optional<std::vector<std::optional<std::string>>> Component::match(
    std::string_view input) const {
  if (const auto* matcher = std::get_if<PartMatcher>(&matcher_)) return matcher->match(input);
  if (const auto* regexp = std::get_if<JsRegexp>(&matcher_)) {
    // The group count lets the regexp result line up by position with group_names_.
    return regexp->match(input, group_names_.size());
  }
  // Reached only for the monostate, which compile always replaces with one of the two matchers.
  return std::nullopt;
}

}  // namespace url::pattern
