// The resolved permission set and the access check that runs before any
// page command reaches its handler.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "url/label_pattern.h"
#include "url/url.h"
#include "url/url_pattern.h"

namespace context {

// The permission model in full, as a manifest may write it. The program's own
// permissions use names and commands only; what they leave unset (versions,
// descriptions, scopes, platforms, permission sets, scope values) stays
// empty, and the access check reads none of it.

struct PermissionScope {
  std::optional<std::vector<std::string>> allow;
  std::optional<std::vector<std::string>> deny;
};

struct Permission {
  std::string permission_id;
  std::optional<unsigned> version;
  std::optional<std::string> description;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<PermissionScope> scope;
  std::optional<std::vector<std::string>> platforms;
};

struct PermissionManifest {
  std::optional<std::vector<std::string>> default_permission_set;
  std::map<std::string, Permission> permissions;
  std::map<std::string, std::vector<std::string>> permission_sets;
  std::optional<std::string> global_scope_schema;
};

struct LocalPage {};
struct RemotePage {
  std::string pattern_text;
  url::UrlPattern pattern;
};
using PageContextPattern = std::variant<LocalPage, RemotePage>;

struct AccessEntry {
  PageContextPattern page_context;
  std::vector<url::LabelPattern> window_patterns;
  std::vector<url::LabelPattern> webview_patterns;
  std::optional<std::uint64_t> scope;  // key of the entry's scope values
};

// Where a calling page is: on the local asset origin, or remote at its address.
struct CallingPage {
  bool local = false;
  std::optional<url::Url> address;  // set for a remote page
};

struct AccessTable {
  std::map<std::string, PermissionManifest> manifests;
  std::map<std::string, std::vector<AccessEntry>> allowed_commands;
  std::map<std::string, std::vector<AccessEntry>> denied_commands;
  // Scope values per command and per command group; nothing here is scoped.
  std::map<std::string, std::vector<std::string>> command_scopes;
  std::map<std::string, std::vector<std::string>> global_scopes;
  bool app_manifest_present = false;

  // The matching entries, or "Command {} not allowed by ACL".
  [[nodiscard]] std::expected<std::vector<const AccessEntry*>, std::string> check(
      std::string_view command, std::string_view window_label, std::string_view webview_label,
      const CallingPage& page) const;
};

// SHELL_ORIGIN followed by "/*", parsed as a URL pattern.
[[nodiscard]] std::expected<RemotePage, std::string> parse_remote_url_pattern();

// The program's manifests and its capability, resolved into the table.
[[nodiscard]] AccessTable resolve_access_table();

}  // namespace context
