/*
 * Tests the access table resolved from the program's manifest and capability. The tests cover
 * which commands pass from which windows and pages, the exact refusal message, the unchecked mode
 * without an app manifest, deny entries, the shape of the resolved table, and the remote URL
 * pattern. table() resolves the table once and all tests share it. local() and remote() build the
 * calling page that check takes, and each Call bundles the labels and page for one check with a
 * name for failure output.
 */
#include <brisca/build_config.h>
#include <gtest/gtest.h>

#include "context/shell_context.h"

namespace context {
namespace {

// Every remote address in these tests is built from this origin.
const std::string ORIGIN(brisca::build::SHELL_ORIGIN);

std::string product_host() {
  // The host of the product origin, or empty when the origin does not parse. The refusal test
  // asserts it is not empty, so its host-based cases mean something.
  auto origin = url::Url::parse(ORIGIN);
  return origin ? std::string(*origin->host()) : std::string();
}

const AccessTable& table() {
  // Resolved on first use and then shared by the tests that read it.
  static const AccessTable resolved = resolve_access_table();
  return resolved;
}

CallingPage local() { return CallingPage{true, std::nullopt}; }

CallingPage remote(const std::string& address) {
  // An address that fails to parse fails the test and gives a remote page with no URL.
  auto parsed = url::Url::parse(address);
  EXPECT_TRUE(parsed.has_value()) << address;
  return CallingPage{false, parsed ? std::optional<url::Url>(*parsed) : std::nullopt};
}

struct Call {
  std::string command;
  std::string window;
  std::string webview;
  CallingPage page;
  std::string label;  // for the failure message
};

TEST(AccessCheck, AdmitsTheTwoCommandsFromTheRouteWindows) {
  // 2 commands × 2 windows × (1 local + 9 remote) = 40 calls, each of which must be admitted by
  // exactly one entry.
  std::vector<Call> calls;
  for (const std::string command : {"native_info", "native_notify"}) {
    for (const std::string window : {"main", "dashboard"}) {
      // The window and web view labels are the same here; a case in the next test splits them.
      calls.push_back({command, window, window, local(), "start page"});
      // The tails cover an empty path, bare "?" and "#", escaped characters, fragments and the
      // explicit default port ":443".
      for (const std::string tail :
           {"", "/", "/directory", "/dashboard/carriers?view=find", "/a/b?x=1&y=%20#frag", "/?",
            "/#", "/sign-in?next=%2Fdirectory#top", ":443/directory"}) {
        calls.push_back({command, window, window, remote(ORIGIN + tail), ORIGIN + tail});
      }
    }
  }
  for (const Call& call : calls) {
    SCOPED_TRACE(call.command + " from " + call.window + " on " + call.label);
    auto admitted = table().check(call.command, call.window, call.webview, call.page);
    ASSERT_TRUE(admitted.has_value()) << admitted.error();
    ASSERT_EQ(admitted->size(), 1u);
    const AccessEntry& entry = *admitted->front();
    const std::vector<AccessEntry>& entries = table().allowed_commands.at(call.command);
    // Checked by address: a local page must match the command's first entry and a remote page its
    // second, so the admitted entry is the table's own object and not a copy.
    EXPECT_EQ(&entry, call.page.local ? &entries[0] : &entries[1]);
  }
}

TEST(AccessCheck, RefusesEverythingElseWithTheCommandName) {
  const std::string host = product_host();
  ASSERT_FALSE(host.empty());
  // The cases differ from an admitted call in exactly one way: port, scheme, host, label case,
  // spacing or length, a web view label that differs from the window label, the command's spelling
  // or case, a service command, odd bytes, or a 100000-character name.
  const std::vector<Call> calls = {
      {"native_info", "main", "main", remote("https://" + host + ":8443/directory"), "other port"},
      {"native_notify", "dashboard", "dashboard", remote("https://" + host + ":444/"),
       "other port"},
      {"native_info", "main", "main", remote("http://" + host + "/directory"), "plain http"},
      {"native_notify", "main", "main", remote("wss://" + host + "/"), "other scheme"},
      {"native_info", "main", "main", remote("https://accounts.google.com/o/oauth2"),
       "sign-in host"},
      {"native_notify", "main", "main", remote("https://js.stripe.com/v3"), "payment host"},
      {"native_info", "main", "main", remote("https://evil." + host + "/"), "subdomain"},
      {"native_info", "main", "main", remote("https://" + host + ".evil.test/"), "suffix host"},
      {"native_info", "main", "main", CallingPage{false, std::nullopt}, "no address"},
      {"native_info", "Main", "Main", local(), "label Main"},
      {"native_notify", "MAIN", "MAIN", remote(ORIGIN + "/"), "label MAIN"},
      {"native_info", "main ", "main ", local(), "label with a blank"},
      {"native_info", "other", "main", local(), "webview label only"},
      {"native_info", "", "", local(), "empty label"},
      {"native_info", "dashboard2", "dashboard2", remote(ORIGIN + "/"), "longer label"},
      {"native_infos", "main", "main", local(), "another command"},
      {"NATIVE_INFO", "main", "main", local(), "other case"},
      {"", "main", "main", local(), "empty name"},
      {"plugin:opener|open_url", "main", "main", remote(ORIGIN + "/"), "opener"},
      {"plugin:notification|notify", "main", "main", local(), "notification service"},
      {"plugin:deep-link|get_current", "dashboard", "dashboard", local(), "deep-link service"},
      {"plugin:log|log", "main", "main", remote(ORIGIN + "/"), "log service"},
      {"plugin:__app-acl__|native_info", "main", "main", local(), "app command as a service"},
      {"show", "main", "main", local(), "a platform command"},
      {"\xff\xfe%s{}", "main", "main", local(), "bytes"},
      {std::string(100000, 'n'), "main", "main", local(), "huge name"},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.label);
    auto refused = table().check(call.command, call.window, call.webview, call.page);
    ASSERT_FALSE(refused.has_value());
    // The message holds the command verbatim, even for the byte and huge names.
    EXPECT_EQ(refused.error(), "Command " + call.command + " not allowed by ACL");
  }
}

TEST(AccessCheck, WithoutAnAppManifestOnlyProgramCommandsOnLocalPagesRunUnchecked) {
  // A default table with app_manifest_present false. A non-service command from a local page is
  // admitted by no entries (an empty list); a service command or a remote page is refused.
  AccessTable unchecked;
  unchecked.app_manifest_present = false;
  auto program = unchecked.check("anything", "w", "w", local());
  ASSERT_TRUE(program.has_value());
  EXPECT_TRUE(program->empty());
  EXPECT_FALSE(unchecked.check("plugin:opener|open_url", "w", "w", local()).has_value());
  EXPECT_FALSE(unchecked.check("anything", "w", "w", remote(ORIGIN + "/")).has_value());
}

TEST(AccessCheck, DenyEntriesWin) {
  AccessTable denying = resolve_access_table();
  denying.denied_commands.emplace("native_info", std::vector<AccessEntry>{});
  // A deny entry for local pages with empty pattern lists still refuses the local call from
  // "main", even though an allow entry matches. The remote call still passes, since the deny entry
  // covers only local pages.
  denying.denied_commands["native_info"].push_back(AccessEntry{LocalPage{}, {}, {}, std::nullopt});
  EXPECT_EQ(denying.check("native_info", "main", "main", local()).error(),
            "Command native_info not allowed by ACL");
  EXPECT_TRUE(denying.check("native_info", "main", "main", remote(ORIGIN + "/")).has_value());
}

TEST(AccessTable, ResolvedFromTheProgramsManifestAndCapability) {
  const AccessTable& resolved = table();
  EXPECT_TRUE(resolved.app_manifest_present);
  EXPECT_TRUE(resolved.denied_commands.empty());
  EXPECT_TRUE(resolved.command_scopes.empty());
  EXPECT_TRUE(resolved.global_scopes.empty());

  std::vector<std::string> keys;
  // The keys come out in the map's sorted order.
  for (const auto& [key, manifest] : resolved.manifests) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"__app-acl__", "core:app", "core:assets", "core:clock",
                                            "core:event", "core:image", "core:menu", "core:path",
                                            "core:state", "core:webview", "core:window",
                                            "deep-link", "log", "notification", "opener"}));
  // The app's own manifest has four plain permissions and no default set, permission sets or scope
  // schema.
  const PermissionManifest& app = resolved.manifests.at("__app-acl__");
  EXPECT_FALSE(app.default_permission_set.has_value());
  EXPECT_TRUE(app.permission_sets.empty());
  EXPECT_FALSE(app.global_scope_schema.has_value());
  using Commands = std::vector<std::string>;
  const std::tuple<const char*, Commands, Commands> permissions[] = {
      {"allow-native-info", {"native_info"}, {}},
      {"allow-native-notify", {"native_notify"}, {}},
      {"deny-native-info", {}, {"native_info"}},
      {"deny-native-notify", {}, {"native_notify"}},
  };
  ASSERT_EQ(app.permissions.size(), 4u);
  for (const auto& [id, allowed, denied] : permissions) {
    const Permission& permission = app.permissions.at(id);
    EXPECT_EQ(permission.permission_id, id);
    EXPECT_EQ(permission.allowed_commands, allowed) << id;
    EXPECT_EQ(permission.denied_commands, denied) << id;
    // None of the optional permission fields is set.
    EXPECT_FALSE(permission.version || permission.description || permission.scope ||
                 permission.platforms)
        << id;
  }

  ASSERT_EQ(resolved.allowed_commands.size(), 2u);
  for (const char* command : {"native_info", "native_notify"}) {
    SCOPED_TRACE(command);
    const std::vector<AccessEntry>& entries = resolved.allowed_commands.at(command);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<LocalPage>(entries[0].page_context));
    ASSERT_TRUE(std::holds_alternative<RemotePage>(entries[1].page_context));
    EXPECT_EQ(std::get<RemotePage>(entries[1].page_context).pattern_text, ORIGIN + "/*");
    for (const AccessEntry& entry : entries) {
      ASSERT_EQ(entry.window_patterns.size(), 2u);
      EXPECT_EQ(entry.window_patterns[0].text(), "dashboard");
      EXPECT_EQ(entry.window_patterns[1].text(), "main");
      EXPECT_TRUE(entry.webview_patterns.empty());
      EXPECT_FALSE(entry.scope.has_value());
    }
  }
}

TEST(AccessTable, RemotePatternMatchesTheProductOriginOnly) {
  // The pattern requires https and the product host, with any path under "/", any query, hash and
  // credentials. Under URL-pattern rules, the empty port matches only the default port: ":443"
  // passes in the admit test, while ":8443" and ":444" are refused.
  auto remote_page = parse_remote_url_pattern();
  ASSERT_TRUE(remote_page.has_value()) << remote_page.error();
  const url::UrlPattern& pattern = remote_page->pattern;
  EXPECT_EQ(pattern.protocol(), "https");
  EXPECT_EQ(pattern.hostname(), product_host());
  EXPECT_EQ(pattern.port(), "");
  EXPECT_EQ(pattern.pathname(), "/*");
  EXPECT_EQ(pattern.search(), "*");
  EXPECT_EQ(pattern.hash(), "*");
  EXPECT_EQ(pattern.username(), "*");
  EXPECT_EQ(pattern.password(), "*");
}

}  // namespace
}  // namespace context
