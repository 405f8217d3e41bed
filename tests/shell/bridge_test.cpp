/*
 * Checks the page bridge script and how it is filled in. BRIDGE_SCRIPT is a fixed template holding
 * one origin placeholder and one platform placeholder. bridge_script_for replaces each with a
 * URL's origin and the platform name as JSON string literals, using json_string and replace_first.
 * Every shell window then receives the filled script as its only main-frame init script.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <brisca/build_config.h>

#include "bridge.h"
#include "config.h"
#include "platform/command.h"
#include "shell_fixture.h"
#include "windows.h"

namespace brisca::bridge {
namespace {

using ::testing::HasSubstr;

// Counts overlapping matches too, since each search resumes one byte past the last match; "aa" in
// "aaa" counts 2.
std::size_t count(std::string_view text, std::string_view pattern) {
  std::size_t n = 0;
  for (auto at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, at + 1))
    ++n;
  return n;
}

TEST(BridgeScript, IsAsciiWithCrLfLineEndsAndEachPlaceholderOnceAsAStringLiteral) {
  // Every byte is below 0x80, so the script is plain ASCII.
  for (unsigned char c : BRIDGE_SCRIPT) ASSERT_LT(c, 0x80);
  ASSERT_TRUE(BRIDGE_SCRIPT.ends_with("\r\n"));
  // Equal counts of LF, CR and CRLF mean every line ends in CRLF, with no lone CR or LF.
  EXPECT_EQ(count(BRIDGE_SCRIPT, "\n"), count(BRIDGE_SCRIPT, "\r\n"));
  EXPECT_EQ(count(BRIDGE_SCRIPT, "\r"), count(BRIDGE_SCRIPT, "\r\n"));
  EXPECT_EQ(count(BRIDGE_SCRIPT, ORIGIN_PLACEHOLDER), 1u);
  EXPECT_EQ(count(BRIDGE_SCRIPT, PLATFORM_PLACEHOLDER), 1u);
  EXPECT_EQ(count(BRIDGE_SCRIPT, "__BRISCA_ORIGIN__"), 1u);
  EXPECT_EQ(count(BRIDGE_SCRIPT, "__BRISCA_PLATFORM__"), 1u);
  // The sizes are the bare names' 17 and 19 bytes plus two quotes, so each placeholder is its name
  // written as a string literal, and the bare name appears only inside it.
  EXPECT_EQ(ORIGIN_PLACEHOLDER.size(), 19u);
  EXPECT_EQ(PLATFORM_PLACEHOLDER.size(), 21u);
  // The script opens with a lone semicolon line before its function.
  EXPECT_THAT(std::string(BRIDGE_SCRIPT),
              HasSubstr("\r\n;\r\n(function installBriscaNativeBridge("));
}

TEST(BridgeScript, NamesTheShellKindAndThePageCommandObjectOfThisShell) {
  EXPECT_THAT(std::string(BRIDGE_SCRIPT),
              HasSubstr("var SHELL_KIND = " + json_string(SHELL_KIND) + ";\r\n"));
  EXPECT_THAT(
      std::string(BRIDGE_SCRIPT),
      HasSubstr("var COMMAND_OBJECT = " + json_string(platform::PAGE_COMMAND_OBJECT) + ";\r\n"));
}

TEST(BridgeScript, AssemblyFillsTheOriginAndPlatformAsStringLiterals) {
  auto script = bridge_script_for(shell_origin());
  // The platform is filled in as windows.
  EXPECT_THAT(script, HasSubstr("var ORIGIN = \"" + std::string(build::SHELL_ORIGIN) + "\";\r\n"));
  EXPECT_THAT(script, HasSubstr("var PLATFORM = \"windows\";\r\n"));
  EXPECT_EQ(script.find("__BRISCA_ORIGIN__"), std::string::npos);
  EXPECT_EQ(script.find("__BRISCA_PLATFORM__"), std::string::npos);

  const struct {
    const char* url;
    // The origin drops the path, query and fragment, and drops port 443 for https; any other port
    // stays.
    const char* origin;
  } cases[] = {
      {"https://example.com/a/b?c#d", "\"https://example.com\""},
      {"https://example.com:443/", "\"https://example.com\""},
      {"https://example.com:8443/x", "\"https://example.com:8443\""},
      {"http://127.0.0.1:8080/", "\"http://127.0.0.1:8080\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto filled = bridge_script_for(*url::Url::parse(c.url));
    EXPECT_THAT(filled, HasSubstr(std::string("var ORIGIN = ") + c.origin + ";\r\n"));
  }
}

TEST(JsonString, WritesTheJsonWritersEscapes) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"", R"("")"},
      {"windows", R"("windows")"},
      {"say \"hi\" \\ /", R"("say \"hi\" \\ /")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x7f", "\"\x7f\""},
      {"caf\xc3\xa9 \xe2\x80\xa6 \xf0\x9f\x9a\x9a",
       "\"caf\xc3\xa9 \xe2\x80\xa6 \xf0\x9f\x9a\x9a\""},
      {"\xe2\x80\xa8", "\"\xe2\x80\xa8\""},
      {"</script>", R"("</script>")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(json_string(c.text), c.json);
  }
}

TEST(ReplaceFirst, ReplacesOnlyTheLeftmostOccurrence) {
  const struct {
    const char* text;
    const char* pattern;
    const char* replacement;
    const char* result;
  } cases[] = {
      {"a-b-c", "-", "+", "a+b-c"},
      {"abc", "x", "y", "abc"},
      {"", "x", "y", ""},
      {"xx", "xx", "", ""},
      {"\"P\" and \"P\"", "\"P\"", "\"windows\"", "\"windows\" and \"P\""},
      {"aaa", "aa", "b", "ba"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(replace_first(c.text, c.pattern, c.replacement), c.result);
  }
}

using BridgeWindowTest = testing::ShellTest;

// The second open of a dashboard route reuses the dashboard window, so windows_created stays at 2,
// main and dashboard.
TEST_F(BridgeWindowTest, EveryCreatedWindowGetsTheBridgeAndAReusedWindowKeepsIt) {
  auto& app = start();
  auto main = app.window("main");
  ASSERT_TRUE(main);
  EXPECT_EQ(main->settings().main_frame_init_scripts,
            std::vector<std::string>{bridge_script_for(shell_origin())});
  ASSERT_TRUE(windows::open_route_window(app, {"/dashboard", windows::ShellWindow::Dashboard}));
  EXPECT_EQ(app.window("dashboard")->settings().main_frame_init_scripts,
            std::vector<std::string>{bridge_script_for(shell_origin())});
  ASSERT_TRUE(windows::open_route_window(app, {"/dashboard/x", windows::ShellWindow::Dashboard}));
  EXPECT_EQ(app.windows_created(), 2u);
}

}  // namespace
}  // namespace brisca::bridge
