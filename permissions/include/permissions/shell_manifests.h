// The command groups of the platform layer and the commands of its services.
// Each command gets an "allow-" and a "deny-" permission; no capability
// grants any of them, so no page reaches these.
#pragma once

#include <span>
#include <string_view>

namespace permissions {

struct ManifestData {
  std::string_view key;
  std::span<const std::string_view> commands;
};

namespace detail {
inline constexpr std::string_view APP[] = {"context", "spawn", "run"};
inline constexpr std::string_view ASSETS[] = {"serve_local_asset", "is_local_asset_url"};
inline constexpr std::string_view CLOCK[] = {"now"};
inline constexpr std::string_view EVENT[] = {"on_menu_event", "on_navigation", "on_new_window",
                                             "on_page_load"};
inline constexpr std::string_view IMAGE[] = {"system_icon_size", "load_executable_icon"};
inline constexpr std::string_view MENU[] = {"default_menu", "menu_item", "submenu", "append",
                                            "set_menu"};
inline constexpr std::string_view PATH[] = {"local_data_dir"};
inline constexpr std::string_view STATE[] = {"manage", "state", "try_state"};
inline constexpr std::string_view WEBVIEW[] = {"label", "navigate"};
inline constexpr std::string_view WINDOW[] = {"get_window", "create_window", "unminimize", "show",
                                              "set_focus"};
inline constexpr std::string_view DEEP_LINK[] = {"register_all", "get_current", "on_open_url",
                                                 "handle_cli_arguments"};
inline constexpr std::string_view LOG[] = {"log"};
inline constexpr std::string_view NOTIFICATION[] = {"show"};
inline constexpr std::string_view OPENER[] = {"open_url"};
}  // namespace detail

// Ten command groups and four services (the single-instance service has no
// page commands). A service's key is the prefix of its commands as pages
// name them: "plugin:opener|open_url".
inline constexpr ManifestData SHELL_MANIFESTS[] = {
    {"core:app", detail::APP},
    {"core:assets", detail::ASSETS},
    {"core:clock", detail::CLOCK},
    {"core:event", detail::EVENT},
    {"core:image", detail::IMAGE},
    {"core:menu", detail::MENU},
    {"core:path", detail::PATH},
    {"core:state", detail::STATE},
    {"core:webview", detail::WEBVIEW},
    {"core:window", detail::WINDOW},
    {"deep-link", detail::DEEP_LINK},
    {"log", detail::LOG},
    {"notification", detail::NOTIFICATION},
    {"opener", detail::OPENER},
};

}  // namespace permissions
