// The GTK backend's record of a main-frame load, through the signal orders
// WebKit produces. Decisions name no frame: a child frame's decisions land
// among the main frame's.
#include <gtest/gtest.h>

#include <string>

#include "main_frame_load.h"

namespace platform::gtk {
namespace {

// Dereferences the parse without a check, so every literal passed in must parse.
url::Url at(std::string_view address) { return *url::Url::parse(address); }

TEST(MainFrameLoad, TheLoadTakesTheDecisionForTheAddressItCarries) {
  // A frame moves the top without a click, then reloads itself.
  MainFrameLoad load;
  // A decision's flag is what own() reports for a load that settles on its address.
  load.let_through(at("https://a.example/moved"), false);
  load.let_through(at("https://frame.example/frame"), true);
  load.start();
  // True from start() until the start is reported or the load ends.
  EXPECT_TRUE(load.start_unreported());
  load.settle(at("https://a.example/moved"));
  EXPECT_FALSE(load.own());
  // report_start hands out the settled load's address once; later calls return nothing.
  EXPECT_EQ(load.report_start(), at("https://a.example/moved"));
  EXPECT_EQ(load.report_start(), std::nullopt);
  EXPECT_FALSE(load.start_unreported());
}

TEST(MainFrameLoad, AFramesDecisionBeforeThePagesMoveStartsLeavesTheMoveThePages) {
  MainFrameLoad load;
  // Decisions are matched by address, not by order, so the later about:blank decision leaves the
  // load on next alone.
  load.let_through(at("https://a.example/next"), true);
  load.let_through(at("about:blank"), false);
  load.start();
  load.settle(at("https://a.example/next"));
  EXPECT_TRUE(load.own());
}

TEST(MainFrameLoad, TheNewestDecisionForAnAddressWinsAndKeepsItsFragment) {
  MainFrameLoad load;
  load.let_through(at("https://a.example/page"), true);
  // Same address apart from the fragment: the newer decision replaces the older one, and the
  // reported start carries the decision's fragment.
  load.let_through(at("https://a.example/page#top"), false);
  load.start();
  load.settle(at("https://a.example/page"));
  EXPECT_FALSE(load.own());
  EXPECT_EQ(load.report_start(), at("https://a.example/page#top"));
}

TEST(MainFrameLoad, ALoadNobodyLetThroughIsNobodysOwn) {
  MainFrameLoad load;
  load.let_through(at("https://a.example/page"), true);
  load.start();
  load.settle(at("https://a.example/page"));
  EXPECT_TRUE(load.own());
  // end() consumes the decision, so the next load on the same address finds none, and a load with
  // no decision is not own.
  load.end();
  // The decision was used up.
  load.start();
  load.settle(at("https://a.example/page"));
  EXPECT_FALSE(load.own());
  EXPECT_EQ(load.report_start(), at("https://a.example/page"));
}

TEST(MainFrameLoad, AFloodOfFramesDecisionsNeverMakesAFramesMoveOwn) {
  MainFrameLoad load;
  load.let_through(at("https://a.example/moved"), false);
  for (int n = 0; n < 100; ++n)
    load.let_through(at("https://a.example/" + std::to_string(n)), true);
  load.start();
  load.settle(at("https://a.example/moved"));
  EXPECT_FALSE(load.own());
}

TEST(MainFrameLoad, TheFirstAddressSettlesTheLoadAndARedirectKeepsIt) {
  MainFrameLoad load;
  load.let_through(at("https://a.example/redirect"), true);
  load.let_through(at("https://a.example/target"), false);
  load.start();
  load.settle(at("https://a.example/redirect"));
  // A redirect's second settle changes neither own() nor the reported start.
  load.settle(at("https://a.example/target"));
  EXPECT_TRUE(load.own());
  EXPECT_EQ(load.report_start(), at("https://a.example/redirect"));
}

TEST(MainFrameLoad, AJudgementHoldsForItsLoadOnly) {
  MainFrameLoad load;
  load.start();
  // A judgement is kept for the current load only; the next start() clears it.
  load.record_judged(at("mailto:a@example.com"));
  EXPECT_TRUE(load.judged(at("mailto:a@example.com")));
  EXPECT_FALSE(load.judged(at("https://a.example/")));
  load.start();
  EXPECT_FALSE(load.judged(at("mailto:a@example.com")));
}

TEST(MainFrameLoad, AnEndedLoadThatNeverReportedItsStartStaysUnreported) {
  MainFrameLoad load;
  load.start();
  load.settle(at("https://a.example/"));
  EXPECT_TRUE(load.start_unreported());
  // Ending the load before report_start drops its pending report.
  load.end();
  EXPECT_FALSE(load.start_unreported());
  EXPECT_EQ(load.report_start(), std::nullopt);
}

// A frame navigating to the same address while the shell loads a page does
// not take the shell's request away.
TEST(MainFrameLoad, TheShellsRequestHoldsUntilTheMainFramesLoadCarriesIt) {
  MainFrameLoad load;
  // The shell's request makes the next load on that address own despite the false decisions. It
  // lasts one load, so the second load is not own.
  load.shell_requested(at("https://a.example/route"));
  load.let_through(at("https://a.example/route"), false);
  load.let_through(at("https://frame.example/"), false);
  load.start();
  load.settle(at("https://a.example/route"));
  EXPECT_TRUE(load.own());
  load.end();
  load.let_through(at("https://a.example/route"), false);
  load.start();
  load.settle(at("https://a.example/route"));
  EXPECT_FALSE(load.own());
}

TEST(MainFrameLoad, TheDocumentIsTheCommittedOneNotTheOneLoading) {
  MainFrameLoad load;
  EXPECT_EQ(load.document(), std::nullopt);
  // The mark set here is cleared by the commit that follows.
  load.opaque_frame_seen();
  load.commit(at("https://a.example/one"));
  EXPECT_FALSE(load.opaque_frame());
  load.let_through(at("https://a.example/two"), true);
  load.start();
  load.settle(at("https://a.example/two"));
  // Starting and settling a load leaves document() alone; only commit changes it.
  EXPECT_EQ(load.document(), at("https://a.example/one"));
  load.commit(at("https://a.example/two"));
  EXPECT_EQ(load.document(), at("https://a.example/two"));
}

}  // namespace
}  // namespace platform::gtk
