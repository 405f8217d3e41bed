// Links of the shell's own scheme, read and checked: Directory links that
// give a route window's route, transport-management links that give an
// address on the transport-management origin. Pure: no window, no log line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <brisca/build_config.h>

#include "url/url.h"
#include "windows.h"

namespace brisca::links {

inline constexpr std::string_view DEEP_LINK_SCHEME = "brisca";
inline constexpr std::string_view DIRECTORY_LINK_HOST = "freight-scout";
inline constexpr std::string_view TMS_ORIGIN = build::TMS_ORIGIN;

// The link parsed as an absolute URL of DEEP_LINK_SCHEME, or a message.
[[nodiscard]] std::expected<url::Url, std::string> parse_shell_link(std::string_view link);
// A valid Directory link's route and window, or the message of the first failed check.
[[nodiscard]] std::expected<windows::WindowRoute, std::string> parse_directory_link(
    std::string_view link);
// The non-empty segments of the URL's path, still percent-encoded, in order.
std::vector<std::string_view> nonempty_segments(const url::Url& link);
// 1 to 8 ASCII digits, not all zeros.
[[nodiscard]] std::expected<std::uint64_t, std::string> parse_usdot_number(
    std::string_view segment);

// Far more than one URL of the hand-over can carry; a bigger announcement is
// dropped before it is parsed.
inline constexpr std::size_t MAX_ANNOUNCEMENT_BYTES = std::size_t{1024} * 1024;

// The URLs of an announcement that is a JSON array of URL strings; nullopt
// for anything else (no log line: such an announcement is dropped whole).
std::optional<std::vector<url::Url>> read_deep_link_announcement(std::string_view payload);

// Where a transport-management link leads on TMS_ORIGIN, or the message that
// refuses it. Everything forward_tms_link checks before the throttle.
[[nodiscard]] std::expected<url::Url, std::string> tms_link_target(std::string_view link);

}  // namespace brisca::links
