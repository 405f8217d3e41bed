/*
 * Checks what build_context_on_thread produces from the embedded start page: identity fields, the
 * content security policy, settings expected to be off, front-end and icon paths, deep-link
 * settings, package details, the absence of a window icon, and the policy header with page script
 * hashes. The fixture builds the context once, through a static in context(), and every test reads
 * that same instance.
 */
#include <brisca/build_config.h>
#include <gtest/gtest.h>

#include "context/shell_context.h"

namespace context {
namespace {

class ConfigRecordTest : public ::testing::Test {
 protected:
  static const ShellContext& context() {
    // Built on the first call and shared by every test in the fixture.
    static const ShellContext built = build_context_on_thread(embedded_start_page());
    return built;
  }
};

TEST_F(ConfigRecordTest, Identity) {
  const ConfigRecord& record = context().config_record;
  EXPECT_EQ(record.product_name, "Brisca Directory");
  EXPECT_EQ(record.executable_name, "brisca-directory");
  EXPECT_EQ(record.version, "0.1.2");
  EXPECT_EQ(record.identifier, "com.briscatms.freightscout");
}

TEST_F(ConfigRecordTest, PolicyHasNineDirectivesOfOneSourceTextEach) {
  // Map equality also rules out extra directives, and each value is compared as one whole source
  // text.
  const std::map<std::string, std::string> expected = {
      {"base-uri", "'none'"},
      {"connect-src", "'self' " + std::string(brisca::build::SHELL_ORIGIN)},
      {"default-src", "'self'"},
      {"form-action", "'none'"},
      {"frame-ancestors", "'none'"},
      {"img-src", "'self' data:"},
      {"object-src", "'none'"},
      {"script-src", "'self'"},
      {"style-src", "'self'"},
  };
  ASSERT_TRUE(context().config_record.content_security_policy.has_value());
  EXPECT_EQ(*context().config_record.content_security_policy, expected);
}

TEST_F(ConfigRecordTest, SecuritySettingsAreOff) {
  // Each optional setting is expected off or empty.
  const ConfigRecord& record = context().config_record;
  EXPECT_FALSE(record.freeze_prototype);
  EXPECT_FALSE(record.asset_protocol_enabled);
  EXPECT_TRUE(record.asset_protocol_scope.empty());
  EXPECT_TRUE(record.extra_headers.empty());
  EXPECT_TRUE(record.capabilities.empty());
}

TEST_F(ConfigRecordTest, FrontEndIconsAndDeepLinkSettings) {
  const ConfigRecord& record = context().config_record;
  EXPECT_EQ(record.front_end_dir, "../bootstrap");
  EXPECT_EQ(
      record.packaging_icons,
      (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                "icons/icon.icns", "icons/icon.ico"}));
  ASSERT_EQ(record.plugin_settings.size(), 1u);
  ASSERT_TRUE(record.plugin_settings.contains("deep-link"));
  // nlohmann::json keeps object keys sorted, so the dumped text has a fixed key order and can be
  // compared exactly.
  EXPECT_EQ(record.plugin_settings.at("deep-link").dump(),
            R"({"desktop":{"schemes":["brisca"]},)"
            R"("mobile":[{"appLink":false,"host":"freight-scout","scheme":["brisca"]}]})");
  // The schemes come from the desktop section's "schemes" array.
  EXPECT_EQ(record.deep_link_schemes(), std::vector<std::string>{"brisca"});
}

TEST_F(ConfigRecordTest, DeepLinkSchemesOfMalformedSettingsAreEmpty) {
  // Null, a desktop array, a schemes string and a mobile-only object all give no schemes, as does
  // a record with no deep-link settings at all.
  for (const char* json : {R"(null)", R"({"desktop":[]})", R"({"desktop":{"schemes":"brisca"}})",
                           R"({"mobile":[]})"}) {
    ConfigRecord record;
    record.plugin_settings["deep-link"] = nlohmann::json::parse(json);
    EXPECT_TRUE(record.deep_link_schemes().empty()) << json;
  }
  EXPECT_TRUE(ConfigRecord{}.deep_link_schemes().empty());
}

TEST_F(ConfigRecordTest, PackageDetails) {
  const PackageDetails& package = context().package;
  EXPECT_EQ(package.name, "Brisca Directory");
  EXPECT_EQ(package.version, (SemanticVersion{0, 1, 2, "", ""}));
  EXPECT_EQ(package.authors, "Brisca AI");
  EXPECT_EQ(package.description, "Brisca Directory desktop and mobile shell");
  EXPECT_EQ(package.package_name, "brisca-carrier-shell");
}

// This test program does not carry the icon object, like any executable
// built without it: it starts without a default window icon.
TEST_F(ConfigRecordTest, NoWindowIconWithoutTheIconResource) {
  EXPECT_FALSE(context().window_icon.has_value());
  // Loading the icon resource at 32×32 fails in this test program, matching the absent window
  // icon.
  EXPECT_FALSE(load_executable_icon(APPLICATION_ICON_ID, 32, 32).has_value());
}

TEST_F(ConfigRecordTest, HoldsTheTableItWasGiven) {
  // Compares addresses: the context points at the table it was given, not at a copy.
  EXPECT_EQ(context().embedded_files, &embedded_start_page());
}

TEST_F(ConfigRecordTest, PolicyHeaderAddsThePageHashesToScriptSrc) {
  const auto hashes = embedded_start_page().script_hash_sources("/index.html");
  ASSERT_EQ(hashes.size(), 2u);
  // Directives appear in sorted key order, joined by "; "; the two page hashes follow "'self'" in
  // script-src, in the order script_hash_sources returns them.
  const std::string expected =
      "base-uri 'none'; connect-src 'self' " + std::string(brisca::build::SHELL_ORIGIN) +
      "; default-src 'self'; form-action 'none'; frame-ancestors 'none'; img-src 'self' data:; "
      "object-src 'none'; script-src 'self' " +
      hashes[0] + " " + hashes[1] + "; style-src 'self'";
  EXPECT_EQ(policy_header(context(), "/index.html"), expected);
  // The record itself stays without hash sources.
  EXPECT_EQ(context().config_record.content_security_policy->at("script-src"), "'self'");
}

}  // namespace
}  // namespace context
