/*
 * Tests the deep-link service built from an id and name, the configured schemes and the launch
 * arguments. At startup it is expected to take a link only when exactly one argument follows the
 * program and that argument parses as a URL of a configured scheme, matched without regard to
 * case. Later calls to handle_cli_arguments that meet the same rule announce the link to every
 * listener and make it current. Other second launches change nothing.
 */
#include "desktop_deep_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::gtk {
namespace {

const std::string PROGRAM = "/usr/bin/brisca-directory";

DesktopDeepLinks links_for(const std::vector<std::string>& launch_args) {
  return DesktopDeepLinks({"com.example.links", "Example"}, {"brisca"}, launch_args);
}

TEST(DesktopDeepLinks, TakesOnlyOneArgumentOfAConfiguredScheme) {
  const struct {
    std::vector<std::string> args;
    // The expected link is given as its serialized href, or as nullopt when none is taken.
    std::optional<std::string> link;  // serialized
  } cases[] = {
      {{PROGRAM}, std::nullopt},
      {{PROGRAM, "brisca://freight-scout/directory"}, "brisca://freight-scout/directory"},
      {{PROGRAM, "BRISCA://freight-scout/x"}, "brisca://freight-scout/x"},
      {{PROGRAM, "brisca://freight-scout/a", "--extra"}, std::nullopt},
      {{PROGRAM, "https://freight-scout/a"}, std::nullopt},
      {{PROGRAM, "brisca-dev://freight-scout/a"}, std::nullopt},
      {{PROGRAM, "not a url"}, std::nullopt},
      {{PROGRAM, ""}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto links = links_for(c.args);
    auto current = links.get_current();
    // get_current must succeed even when there is no link; the inner optional is then empty. When
    // a link is taken, the inner value is a list of exactly one URL.
    ASSERT_TRUE(current);
    if (!c.link) {
      EXPECT_FALSE(current->has_value()) << (c.args.size() > 1 ? c.args[1] : "no argument");
    } else {
      ASSERT_TRUE(current->has_value()) << *c.link;
      ASSERT_EQ((*current)->size(), 1u);
      EXPECT_EQ((*current)->front().href(), *c.link);
    }
  }
}

TEST(DesktopDeepLinks, AnnouncesALaterLinkToEveryListenerAndMakesItCurrent) {
  auto links = links_for({PROGRAM, "brisca://freight-scout/first"});
  std::vector<std::string> heard;
  links.on_open_url(
      [&](std::string_view payload) { heard.push_back("a " + std::string(payload)); });
  links.on_open_url(
      [&](std::string_view payload) { heard.push_back("b " + std::string(payload)); });

  // The payload is a JSON array of serialized URLs, and the quote is percent-encoded as %22 in
  // both the payload and the current link.
  links.handle_cli_arguments({PROGRAM, "brisca://freight-scout/dashboard?x=\"1\""});
  EXPECT_EQ(heard,
            (std::vector<std::string>{R"(a ["brisca://freight-scout/dashboard?x=%221%22"])",
                                      R"(b ["brisca://freight-scout/dashboard?x=%221%22"])"}));
  EXPECT_EQ((*links.get_current())->front().href(), "brisca://freight-scout/dashboard?x=%221%22");
}

TEST(DesktopDeepLinks, IgnoresSecondLaunchesWithoutALink) {
  auto links = links_for({PROGRAM, "brisca://freight-scout/first"});
  int heard = 0;
  links.on_open_url([&](std::string_view) { ++heard; });
  for (const auto& args : std::vector<std::vector<std::string>>{
           {PROGRAM}, {PROGRAM, "brisca://a", "brisca://b"}, {PROGRAM, "mailto:a@b.c"}}) {
    links.handle_cli_arguments(args);
  }
  EXPECT_EQ(heard, 0);
  EXPECT_EQ((*links.get_current())->front().href(), "brisca://freight-scout/first");
}

TEST(DesktopDeepLinks, ListenerInstalledDuringAnAnnouncementHearsTheNextOne) {
  auto links = links_for({PROGRAM});
  int late = 0;
  links.on_open_url(
      [&](std::string_view) { links.on_open_url([&](std::string_view) { ++late; }); });
  links.handle_cli_arguments({PROGRAM, "brisca://x/1"});
  EXPECT_EQ(late, 0);
  links.handle_cli_arguments({PROGRAM, "brisca://x/2"});
  EXPECT_EQ(late, 1);
}

}  // namespace
}  // namespace platform::gtk
