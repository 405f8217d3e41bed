// The program's own permissions and the one capability that grants two of
// them. The access table is resolved from this at start.
#pragma once

#include <span>
#include <string_view>

namespace permissions {

struct PermissionData {
  std::string_view id;
  std::span<const std::string_view> allowed_commands;
  std::span<const std::string_view> denied_commands;
};

inline constexpr std::string_view APP_MANIFEST_KEY = "__app-acl__";

namespace detail {
inline constexpr std::string_view NATIVE_INFO[] = {"native_info"};
inline constexpr std::string_view NATIVE_NOTIFY[] = {"native_notify"};
}  // namespace detail

inline constexpr PermissionData APP_PERMISSIONS[] = {
    {"allow-native-info", detail::NATIVE_INFO, {}},
    {"allow-native-notify", detail::NATIVE_NOTIFY, {}},
    {"deny-native-info", {}, detail::NATIVE_INFO},
    {"deny-native-notify", {}, detail::NATIVE_NOTIFY},
};

// Granted to the two route windows, on the embedded pages and on the
// product's origin (the remote pattern is that origin followed by "/*").
struct CapabilityData {
  std::span<const std::string_view> permissions;
  std::span<const std::string_view> windows;
  bool local_pages;
  bool product_origin_pages;
};

namespace detail {
inline constexpr std::string_view GRANTED[] = {"allow-native-info", "allow-native-notify"};
inline constexpr std::string_view ROUTE_WINDOWS[] = {"dashboard", "main"};
}  // namespace detail

inline constexpr CapabilityData APP_CAPABILITY = {detail::GRANTED, detail::ROUTE_WINDOWS, true,
                                                  true};

}  // namespace permissions
