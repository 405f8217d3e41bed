/*
 * Supplies the fixed configuration record and package details, and reads the deep-link schemes
 * back out of the record's plugin settings. Both builders return the same version text, "0.1.2".
 */
#include "config_record.h"

#include <brisca/build_config.h>

#include "context/application_identifier.h"

namespace context {

ConfigRecord configuration_record() {
  ConfigRecord record;
  record.product_name = "Brisca Directory";
  record.executable_name = "brisca-directory";
  record.version = "0.1.2";
  record.identifier = APPLICATION_IDENTIFIER;

  // emplace engages the optional policy; because it is a std::map, policy_header later emits the
  // directives in name order, not the order in which they are assigned here.
  auto& policy = record.content_security_policy.emplace();
  policy["base-uri"] = "'none'";
  // Pages may also connect to the build-time origin, the same origin the access table uses for
  // remote entries.
  policy["connect-src"] = "'self' " + std::string(brisca::build::SHELL_ORIGIN);
  policy["default-src"] = "'self'";
  policy["form-action"] = "'none'";
  policy["frame-ancestors"] = "'none'";
  policy["img-src"] = "'self' data:";
  policy["object-src"] = "'none'";
  policy["script-src"] = "'self'";
  policy["style-src"] = "'self'";

  record.front_end_dir = "../bootstrap";

  record.packaging_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                            "icons/icon.icns", "icons/icon.ico"};

  // The JSON built here has the shape deep_link_schemes expects: an object whose "desktop" object
  // holds a "schemes" array; the "mobile" array is not read by it.
  nlohmann::json deep_link = nlohmann::json::object();
  deep_link["desktop"] = nlohmann::json::object();
  deep_link["desktop"]["schemes"] = nlohmann::json::array({"brisca"});
  nlohmann::json mobile = nlohmann::json::object();
  mobile["appLink"] = false;
  mobile["host"] = "freight-scout";
  mobile["scheme"] = nlohmann::json::array({"brisca"});
  deep_link["mobile"] = nlohmann::json::array({mobile});
  record.plugin_settings.emplace("deep-link", std::move(deep_link));
  return record;
}

PackageDetails package_details() {
  PackageDetails package;
  package.name = "Brisca Directory";
  // A fixed, valid text: the parse cannot fail.
  package.version = *SemanticVersion::parse("0.1.2");
  package.authors = "Brisca AI";
  package.description = "Brisca Directory desktop and mobile shell";
  package.package_name = "brisca-carrier-shell";
  return package;
}

std::vector<std::string> ConfigRecord::deep_link_schemes() const {
  std::vector<std::string> schemes;
  const auto settings = plugin_settings.find("deep-link");
  if (settings == plugin_settings.end()) return schemes;
  const nlohmann::json& json = settings->second;
  // Each level is checked with contains before being read, because the const operator[] of
  // nlohmann::json requires the key to exist.
  if (!json.is_object() || !json.contains("desktop") || !json["desktop"].is_object())
    return schemes;
  const nlohmann::json& desktop = json["desktop"];
  if (!desktop.contains("schemes") || !desktop["schemes"].is_array()) return schemes;
  // Non-string array members are skipped, so ["brisca", 3] yields just "brisca"; any shape
  // mismatch above yields an empty list.
  for (const auto& scheme : desktop["schemes"]) {
    if (scheme.is_string()) schemes.push_back(scheme.get<std::string>());
  }
  return schemes;
}

}  // namespace context
