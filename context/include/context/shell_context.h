// The application context: everything the program carries about itself,
// built once at start and read-only afterwards.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/access_table.h"
#include "context/embedded_files.h"
#include "context/window_icon.h"

namespace context {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release;  // empty: none
  std::string build;        // empty: none
  [[nodiscard]] static std::expected<SemanticVersion, std::string> parse(std::string_view text);
  std::string to_string() const;
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

struct PackageDetails {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct ConfigRecord {
  std::optional<std::string> product_name;
  std::optional<std::string> executable_name;
  std::optional<std::string> version;
  std::string identifier;
  // Directive name -> its one source text.
  std::optional<std::map<std::string, std::string>> content_security_policy;
  bool freeze_prototype = false;
  bool asset_protocol_enabled = false;
  std::vector<std::string> asset_protocol_scope;
  std::map<std::string, std::string> extra_headers;
  std::vector<std::string> capabilities;
  std::string front_end_dir;
  std::map<std::string, nlohmann::json> plugin_settings;
  std::vector<std::string> packaging_icons;

  // The desktop schemes of the "deep-link" settings, in order.
  std::vector<std::string> deep_link_schemes() const;
};

struct ShellContext {
  ConfigRecord config_record;
  PackageDetails package;
  std::optional<IconImage> window_icon;
  AccessTable access_table;
  const EmbeddedFiles* embedded_files = nullptr;  // the program's constant table
};

ShellContext application_context(const EmbeddedFiles& embedded_files);
// Body of the context thread: calls application_context and hands it back.
ShellContext build_context_on_thread(const EmbeddedFiles& embedded_files);

}  // namespace context

namespace context {

// The policy header of an embedded page: the record's policy with the page's
// script-hash sources added to script-src.
std::string policy_header(const ShellContext& context, std::string_view key);

}  // namespace context
