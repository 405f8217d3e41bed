// The GTK backend's record of a main-frame load, through the signal orders
// WebKit produces.
#include <gtest/gtest.h>

#include "main_frame_load.h"

namespace platform::gtk {
namespace {

url::Url at(std::string_view address) { return *url::Url::parse(address); }

TEST(MainFrameLoad, TheNavigationLetThroughLastIsTheLoadAndItsStartIsReportedOnce) {
  MainFrameLoad load;
  load.let_through(at("https://a.example/first"), true);
  load.let_through(at("https://a.example/second"), false);
  load.start(at("https://a.example/previous"));
  EXPECT_FALSE(load.own());
  EXPECT_TRUE(load.start_unreported());
  EXPECT_EQ(load.report_start(), at("https://a.example/second"));
  EXPECT_EQ(load.report_start(), std::nullopt);
  EXPECT_FALSE(load.start_unreported());
}

TEST(MainFrameLoad, ALoadWithNothingLetThroughIsTheCurrentPageAndTheWindowsOwn) {
  MainFrameLoad load;
  load.let_through(at("https://a.example/frame"), false);
  load.start(at("https://a.example/one"));
  load.end();
  load.start(at("https://a.example/reloaded"));
  EXPECT_TRUE(load.own());
  EXPECT_EQ(load.report_start(), at("https://a.example/reloaded"));
}

TEST(MainFrameLoad, AJudgementHoldsForItsLoadOnly) {
  MainFrameLoad load;
  load.start(at("https://a.example/"));
  load.judge(at("mailto:a@example.com"));
  EXPECT_TRUE(load.judged(at("mailto:a@example.com")));
  EXPECT_FALSE(load.judged(at("https://a.example/")));
  load.start(at("https://a.example/"));
  EXPECT_FALSE(load.judged(at("mailto:a@example.com")));
}

TEST(MainFrameLoad, AnEndedLoadThatNeverReportedItsStartStaysUnreported) {
  MainFrameLoad load;
  load.start(at("https://a.example/"));
  EXPECT_TRUE(load.start_unreported());
  load.end();
  EXPECT_FALSE(load.start_unreported());
  EXPECT_EQ(load.report_start(), std::nullopt);
}

TEST(MainFrameLoad, AShellRequestIsKnownUntilItsNavigationIsLetThrough) {
  MainFrameLoad load;
  load.shell_requested(at("https://a.example/route"));
  EXPECT_TRUE(load.requested_by_shell(at("https://a.example/route")));
  EXPECT_FALSE(load.requested_by_shell(at("https://a.example/other")));
  load.let_through(at("https://a.example/route"), true);
  EXPECT_FALSE(load.requested_by_shell(at("https://a.example/route")));
}

}  // namespace
}  // namespace platform::gtk
