/*
 * Parses and checks the shell's deep links. Links of the shell scheme with the Directory host map
 * to a WindowRoute by their path segments, and Directory targets are wrapped into a dashboard URL
 * carrying next and returnUrl. Links with the load or open host become a TMS URL, accepted only
 * when it stays on TMS_ORIGIN. New-link announcements are JSON arrays of strings, read by a SAX
 * reader that rejects every other shape.
 */
#include "links.h"

#include <algorithm>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "url/form_urlencoded.h"

namespace brisca::links {

using windows::ShellWindow;
using windows::WindowRoute;

namespace {

constexpr std::string_view DIRECTORY_HOME = "/dashboard/carriers?view=find";

// Lowers ASCII A to Z only and leaves every other byte, including UTF-8 sequences, as it is.
std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_plain_id_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
}

// C0 controls and DEL as bytes; C1 controls (U+0080 to U+009F) as their UTF-8
// form. The text is valid UTF-8, so 0xC2 is always a lead byte here.
bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    // A 0xC2 in the last position has no following byte and is not flagged.
    if (byte == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

// Refuses "//" at the start, because it would be read as a scheme-relative URL naming another
// host. It also refuses any "://", backslash or control character.
bool is_same_origin_path(std::string_view route) {
  return !route.empty() && route.front() == '/' && !route.starts_with("//") &&
         route.find("://") == std::string_view::npos &&
         route.find('\\') == std::string_view::npos && !has_control_character(route);
}

// Every leading and trailing slash is stripped, so "//ab-1/" gives ID "ab-1" and route
// "/dispatch/orders/ab-1". An inner slash, dot or percent sign fails the ID check.
[[nodiscard]] std::expected<std::string, std::string> load_route(const url::Url& link) {
  std::string_view id = link.path();
  while (id.starts_with('/')) id.remove_prefix(1);
  while (id.ends_with('/')) id.remove_suffix(1);
  if (id.empty() || !std::all_of(id.begin(), id.end(), is_plain_id_char)) {
    return std::unexpected("load link must contain one plain ID");
  }
  return "/dispatch/orders/" + std::string(id);
}

// The first parameter named path wins and later ones are ignored. A link without a query has no
// parameters.
[[nodiscard]] std::expected<std::string, std::string> open_route(const url::Url& link) {
  for (auto& [name, value] : url::form::parse(link.query().value_or(""))) {
    if (name == "path") return std::move(value);
  }
  return std::unexpected("open link must contain a path");
}

// Accepts exactly one array of strings; anything else stops the parse.
class AnnouncementReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::vector<std::string> texts;

  bool null() override { return false; }
  bool boolean(bool) override { return false; }
  bool number_integer(number_integer_t) override { return false; }
  bool number_unsigned(number_unsigned_t) override { return false; }
  bool number_float(number_float_t, const string_t&) override { return false; }
  bool string(string_t& value) override {
    if (!in_array_) return false;
    texts.push_back(std::move(value));
    return true;
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return false; }
  bool key(string_t&) override { return false; }
  bool end_object() override { return false; }
  // A nested array or a second top-level array is refused, as is any string outside an array.
  bool start_array(std::size_t) override {
    if (in_array_ || seen_array_) return false;
    in_array_ = seen_array_ = true;
    return true;
  }
  bool end_array() override {
    in_array_ = false;
    return true;
  }
  // Returning false here makes sax_parse return false instead of throwing.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool in_array_ = false;
  bool seen_array_ = false;
};

}  // namespace

// Only the scheme is checked here; any host passes.
std::expected<url::Url, std::string> parse_shell_link(std::string_view link) {
  auto parsed = url::Url::parse(link);
  if (!parsed) return std::unexpected("invalid deep link: " + parsed.error().description);
  if (parsed->scheme() != DEEP_LINK_SCHEME) {
    return std::unexpected("deep link scheme must be " + std::string(DEEP_LINK_SCHEME));
  }
  return *parsed;
}

// Empty segments are skipped, so "/carriers//12/" gives "carriers" and "12". A path without a
// leading slash yields none.
std::vector<std::string_view> nonempty_segments(const url::Url& link) {
  std::vector<std::string_view> segments;
  std::string_view path = link.path();
  if (!path.starts_with('/')) return segments;
  path.remove_prefix(1);
  for (;;) {
    auto slash = path.find('/');
    auto segment = path.substr(0, slash);
    if (!segment.empty()) segments.push_back(segment);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return segments;
}

// At most 8 digits keeps the value below 10^8, so the accumulation cannot overflow. Leading zeros
// are allowed and dropped, so "007" yields 7.
std::expected<std::uint64_t, std::string> parse_usdot_number(std::string_view segment) {
  if (segment.empty() || segment.size() > 8 ||
      !std::all_of(segment.begin(), segment.end(), is_digit)) {
    return std::unexpected("USDOT number must be 1 to 8 digits");
  }
  std::uint64_t value = 0;
  for (char c : segment) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  if (value == 0) return std::unexpected("USDOT number must be positive");
  return value;
}

std::expected<WindowRoute, std::string> parse_directory_link(std::string_view link) {
  auto parsed = parse_shell_link(link);
  if (!parsed) return std::unexpected(parsed.error());
  if (parsed->host() != DIRECTORY_LINK_HOST) return std::unexpected("not a Brisca Directory link");
  if (parsed->query() || parsed->fragment()) {
    return std::unexpected("deep link must not carry a query or fragment");
  }
  // The check runs on the whole lowered link text, so "/." or "%2e" anywhere refuses it. That
  // catches "%2E%2E" too, and also harmless names such as "/.x".
  auto lowered = ascii_lowercase(link);
  if (lowered.find("/.") != std::string::npos || lowered.find("%2e") != std::string::npos) {
    return std::unexpected("deep link must not contain dot segments");
  }

  auto segments = nonempty_segments(*parsed);
  auto words = [&](std::initializer_list<std::string_view> expected) {
    return std::equal(segments.begin(), segments.end(), expected.begin(), expected.end());
  };
  WindowRoute route;
  // An empty path and a lone "directory" segment both open the Directory.
  if (segments.empty() || words({"directory"})) {
    route = {"/directory", ShellWindow::Directory};
  } else if (words({"dashboard"})) {
    route = {"/dashboard", ShellWindow::Dashboard};
  } else if (segments.size() == 2 && segments[0] == "carriers") {
    auto number = parse_usdot_number(segments[1]);
    if (!number) return std::unexpected(number.error());
    route = {"/directory/trucking-companies/carrier-usdot-" + std::to_string(*number),
             ShellWindow::Directory};
  } else if (segments.size() == 3 && segments[0] == "dashboard" && segments[1] == "carriers") {
    auto number = parse_usdot_number(segments[2]);
    if (!number) return std::unexpected(number.error());
    route = {"/dashboard/carriers/" + std::to_string(*number), ShellWindow::Dashboard};
  } else {
    return std::unexpected("unsupported deep link");
  }

  // Directory pages open through the dashboard, which returns to them.
  if (route.window == ShellWindow::Directory) {
    // For example, carriers/42 gives "/dashboard?next=carrier&returnUrl=" followed by the
    // form-encoded "/directory/trucking-companies/carrier-usdot-42", still in the Directory
    // window. A bare "/directory" becomes the fixed DIRECTORY_HOME.
    route.route = route.route == "/directory"
                      ? std::string(DIRECTORY_HOME)
                      : "/dashboard?" +
                            url::form::serialize({{"next", "carrier"}, {"returnUrl", route.route}});
  }
  return route;
}

std::optional<std::vector<url::Url>> read_deep_link_announcement(std::string_view payload) {
  // The size is checked first, so an oversized payload is never parsed.
  if (payload.size() > MAX_ANNOUNCEMENT_BYTES) return std::nullopt;
  // The JSON reader skips a byte order mark and stops at a NUL as at the end
  // of the text; neither belongs in an announcement.
  if (payload.starts_with("\xEF\xBB\xBF") || payload.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  AnnouncementReader reader;
  // The strict flag makes any text after the array fail the parse.
  if (!nlohmann::json::sax_parse(payload, &reader, nlohmann::json::input_format_t::json, true)) {
    return std::nullopt;
  }
  std::vector<url::Url> urls;
  urls.reserve(reader.texts.size());
  for (const auto& text : reader.texts) {
    auto parsed = url::Url::parse(text);
    // One URL that does not parse drops the whole announcement.
    if (!parsed) return std::nullopt;
    urls.push_back(std::move(*parsed));
  }
  return urls;
}

std::expected<url::Url, std::string> tms_link_target(std::string_view link) {
  auto parsed = parse_shell_link(link);
  if (!parsed) return std::unexpected(parsed.error());
  // Hosts other than load and open keep this error.
  std::expected<std::string, std::string> route = std::unexpected("not a TMS link");
  if (parsed->host() == "load") {
    route = load_route(*parsed);
  } else if (parsed->host() == "open") {
    route = open_route(*parsed);
  }
  if (!route) return std::unexpected(route.error());
  if (!is_same_origin_path(*route)) return std::unexpected("TMS path must be one same-origin path");

  // The route is resolved against TMS_ORIGIN, which is parsed on each call. The result must then
  // keep that same origin, as a last check.
  auto origin = url::Url::parse(TMS_ORIGIN);
  if (!origin) return std::unexpected(origin.error().description);
  auto target = url::Url::parse(*route, &*origin);
  if (!target) return std::unexpected(target.error().description);
  if (!(target->origin() == origin->origin()))
    return std::unexpected("TMS path left the TMS origin");
  return *target;
}

}  // namespace brisca::links
