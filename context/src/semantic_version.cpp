// Semantic versions: MAJOR.MINOR.PATCH[-PRE-RELEASE][+BUILD].
#include <charconv>

#include <fmt/format.h>

#include "context/shell_context.h"

namespace context {
namespace {

// Only ASCII letters, digits and the hyphen are allowed.
bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool is_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::expected<std::uint64_t, std::string> parse_number(std::string_view text,
                                                       std::string_view what) {
  // An empty text or a sign such as "+1" fails here, before from_chars could read it.
  if (!is_digits(text)) return std::unexpected(fmt::format("invalid {} number", what));
  if (text.size() > 1 && text[0] == '0') {
    return std::unexpected(fmt::format("{} number has a leading zero", what));
  }
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports values above 2^64-1, such as "18446744073709551616", as out of range.
  if (error != std::errc{} || end != text.data() + text.size()) {
    return std::unexpected(fmt::format("{} number is too large", what));
  }
  return value;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]; numeric pre-release
// identifiers carry no leading zero.
std::expected<void, std::string> check_identifiers(std::string_view text, bool pre_release) {
  const std::string_view what = pre_release ? "pre-release" : "build";
  std::size_t start = 0;
  // Each pass takes the text up to the next dot, so "rc..1", a leading dot or a trailing dot all
  // produce an empty identifier and fail.
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty()) return std::unexpected(fmt::format("empty {} identifier", what));
    for (char c : part) {
      if (!is_identifier_char(c)) {
        return std::unexpected(fmt::format("invalid character in {} identifier", what));
      }
    }
    // The leading-zero rule applies only to pre-release identifiers; a build identifier such as
    // "001" passes.
    if (pre_release && is_digits(part) && part.size() > 1 && part[0] == '0') {
      return std::unexpected("numeric pre-release identifier has a leading zero");
    }
    if (dot == std::string_view::npos) return {};
    start = dot + 1;
  }
}

}  // namespace

std::expected<SemanticVersion, std::string> SemanticVersion::parse(std::string_view text) {
  SemanticVersion version;
  std::string_view core = text;
  // Build metadata is split off first, so a hyphen inside it is not read as a pre-release:
  // "1.0.0+build-5" has build "build-5" and no pre-release.
  if (const std::size_t plus = core.find('+'); plus != std::string_view::npos) {
    const std::string_view build = core.substr(plus + 1);
    if (auto checked = check_identifiers(build, false); !checked) {
      return std::unexpected(checked.error());
    }
    version.build = build;
    core = core.substr(0, plus);
  }
  // Only the first hyphen separates the pre-release, so "1.0.0-rc-1" gives "rc-1"; an empty
  // pre-release such as "1.0.0-" fails.
  if (const std::size_t dash = core.find('-'); dash != std::string_view::npos) {
    const std::string_view pre = core.substr(dash + 1);
    if (auto checked = check_identifiers(pre, true); !checked)
      return std::unexpected(checked.error());
    version.pre_release = pre;
    core = core.substr(0, dash);
  }

  const std::size_t first = core.find('.');
  const std::size_t second = first == std::string_view::npos ? first : core.find('.', first + 1);
  if (second == std::string_view::npos || core.find('.', second + 1) != std::string_view::npos) {
    return std::unexpected("expected MAJOR.MINOR.PATCH");
  }
  auto major = parse_number(core.substr(0, first), "major");
  if (!major) return std::unexpected(major.error());
  auto minor = parse_number(core.substr(first + 1, second - first - 1), "minor");
  if (!minor) return std::unexpected(minor.error());
  auto patch = parse_number(core.substr(second + 1), "patch");
  if (!patch) return std::unexpected(patch.error());
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::string SemanticVersion::to_string() const {
  std::string text = fmt::format("{}.{}.{}", major, minor, patch);
  if (!pre_release.empty()) text += "-" + pre_release;
  // A version parsed from text comes back unchanged, since a pre-release or build that was present
  // is never empty after parse.
  if (!build.empty()) text += "+" + build;
  return text;
}

}  // namespace context
