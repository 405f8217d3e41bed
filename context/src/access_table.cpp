/*
 * Builds the table that decides which commands a calling page may run, from generated permission
 * data, and checks calls against it. resolve_access_table first turns the app's permission list
 * into one manifest and each shell manifest into an allow/deny pair per command. It then expands
 * every permission granted by the app capability into per-command entries that pair a page context
 * with window-label patterns. AccessTable::check reads that table: denied entries are consulted
 * before allowed ones, and the pointers it returns point into the table, so they stay valid only
 * while the table does.
 */
#include "context/access_table.h"

#include <brisca/build_config.h>
#include <fmt/format.h>

#include "permissions/app_acl.h"
#include "permissions/shell_manifests.h"

namespace context {
namespace {

// Commands of a service carry its prefix, e.g. "plugin:opener|open_url".
constexpr std::string_view SERVICE_PREFIX = "plugin:";

Permission make_permission(std::string id, std::span<const std::string_view> allowed,
                           std::span<const std::string_view> denied) {
  Permission permission;
  permission.permission_id = std::move(id);
  permission.allowed_commands.assign(allowed.begin(), allowed.end());
  permission.denied_commands.assign(denied.begin(), denied.end());
  return permission;
}

PermissionManifest app_manifest() {
  PermissionManifest manifest;
  for (const permissions::PermissionData& data : permissions::APP_PERMISSIONS) {
    manifest.permissions.emplace(
        data.id,
        make_permission(std::string(data.id), data.allowed_commands, data.denied_commands));
  }
  return manifest;
}

PermissionManifest shell_manifest(const permissions::ManifestData& data) {
  PermissionManifest manifest;
  for (std::string_view command : data.commands) {
    // The one-element span points at the loop variable; this holds only because make_permission
    // copies it into its vectors before the next iteration.
    const std::span<const std::string_view> one(&command, 1);
    // For a command "open_url" this yields the ids "allow-open_url" and "deny-open_url", each
    // granting or refusing just that command.
    std::string allow = fmt::format("allow-{}", command);
    std::string deny = fmt::format("deny-{}", command);
    manifest.permissions.emplace(allow, make_permission(allow, one, {}));
    manifest.permissions.emplace(deny, make_permission(deny, {}, one));
  }
  return manifest;
}

// The fixed patterns compile; a failure here is a broken build.
std::vector<url::LabelPattern> window_patterns(std::span<const std::string_view> labels) {
  std::vector<url::LabelPattern> patterns;
  // compile is dereferenced unchecked, so any label that fails to compile would stop construction.
  for (std::string_view label : labels) patterns.push_back(*url::LabelPattern::compile(label));
  return patterns;
}

// One command's entries under the capability: local pages first, then the
// product's origin, each with its own compiled patterns.
std::vector<AccessEntry> capability_entries(const permissions::CapabilityData& capability) {
  std::vector<AccessEntry> entries;
  // A capability may set both flags, giving two entries for the same command; setting neither
  // gives an empty list, which check can never match.
  if (capability.local_pages) {
    entries.push_back(
        AccessEntry{LocalPage{}, window_patterns(capability.windows), {}, std::nullopt});
  }
  if (capability.product_origin_pages) {
    entries.push_back(AccessEntry{
        *parse_remote_url_pattern(), window_patterns(capability.windows), {}, std::nullopt});
  }
  return entries;
}

bool context_matches(const PageContextPattern& pattern, const CallingPage& page) {
  // A local-page entry matches only local pages; a remote entry needs a non-local page that has an
  // address for the URL pattern to test.
  if (std::holds_alternative<LocalPage>(pattern)) return page.local;
  if (page.local || !page.address) return false;
  return std::get<RemotePage>(pattern).pattern.test(*page.address);
}

bool any_matches(const std::vector<url::LabelPattern>& patterns, std::string_view label) {
  for (const url::LabelPattern& pattern : patterns) {
    if (pattern.matches(label)) return true;
  }
  return false;
}

}  // namespace

std::expected<RemotePage, std::string> parse_remote_url_pattern() {
  std::string text = fmt::format("{}/*", brisca::build::SHELL_ORIGIN);
  auto pattern = url::UrlPattern::parse(text);
  if (!pattern) return std::unexpected(pattern.error());
  return RemotePage{std::move(text), std::move(*pattern)};
}

AccessTable resolve_access_table() {
  AccessTable table;
  // The app manifest's reference is kept so that the capability's granted permission ids can be
  // resolved against it below.
  const PermissionManifest& app =
      table.manifests.emplace(permissions::APP_MANIFEST_KEY, app_manifest()).first->second;
  for (const permissions::ManifestData& data : permissions::SHELL_MANIFESTS) {
    table.manifests.emplace(data.key, shell_manifest(data));
  }

  const permissions::CapabilityData& capability = permissions::APP_CAPABILITY;
  for (std::string_view granted : capability.permissions) {
    // The lookup uses at, so a granted id absent from the app manifest throws instead of being
    // skipped.
    const Permission& permission = app.permissions.at(std::string(granted));
    for (const std::string& command : permission.allowed_commands) {
      // Every command gets a freshly built entry list from the same capability, so entries are
      // never shared between commands.
      table.allowed_commands.emplace(command, capability_entries(capability));
    }
    for (const std::string& command : permission.denied_commands) {
      table.denied_commands.emplace(command, capability_entries(capability));
    }
  }
  // Because this flag is always set here, tables built by this function never take the unchecked
  // fallback in check.
  table.app_manifest_present = true;
  return table;
}

std::expected<std::vector<const AccessEntry*>, std::string> AccessTable::check(
    std::string_view command, std::string_view window_label, std::string_view webview_label,
    const CallingPage& page) const {
  const std::string name(command);
  auto refused = [&] {
    return std::unexpected(fmt::format("Command {} not allowed by ACL", command));
  };

  // Denial wins over any allowance, and it looks only at the page context; window and webview
  // labels are not consulted.
  if (const auto denied = denied_commands.find(name); denied != denied_commands.end()) {
    for (const AccessEntry& entry : denied->second) {
      if (context_matches(entry.page_context, page)) return refused();
    }
  }

  std::vector<const AccessEntry*> matching;
  if (const auto allowed = allowed_commands.find(name); allowed != allowed_commands.end()) {
    for (const AccessEntry& entry : allowed->second) {
      // An allowed entry needs the page context and either label to match; the webview patterns
      // are tried before the window patterns.
      if (context_matches(entry.page_context, page) &&
          (any_matches(entry.webview_patterns, webview_label) ||
           any_matches(entry.window_patterns, window_label))) {
        matching.push_back(&entry);
      }
    }
  }
  if (!matching.empty()) return matching;

  // Without a manifest of its own the program's commands on local pages run unchecked.
  if (!app_manifest_present && page.local && !command.starts_with(SERVICE_PREFIX)) return matching;
  return refused();
}

}  // namespace context
