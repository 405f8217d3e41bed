// The headless double keeps the contract's thread rules as the GTK backend
// does: what a spawned task sends to the event loop happens after the task,
// loop-only operations refuse a task, and an answer to a page call whose
// window has closed is dropped.
#include <gtest/gtest.h>

#include <memory>

#include "context/embedded_files.h"
#include "context/shell_context.h"
#include "platform/testing/test_app.h"

namespace platform::testing {
namespace {

// Address the page calls claim to come from; it is index.html, the start address that settings()
// gives every window.
constexpr const char* PAGE = "http://brisca.localhost/index.html";

// The label is what get_window, close_window and the effect strings such as "show main" refer to.
WindowSettings settings(std::string label) {
  WindowSettings settings;
  settings.label = std::move(label);
  settings.start_address = "index.html";
  return settings;
}

class DoubleTiming : public ::testing::Test {
 protected:
  void SetUp() override { reset_environment(); }

  // Each call destroys the previous TestApp and builds a fresh one holding only "main", so a loop
  // can start every case clean. The handler becomes the app's command handler. clear_effects drops
  // the creation effect, so a case's expectations list only what the case itself did. A failed
  // create only marks the test failed and still returns the app.
  TestApp& app(CommandHandler handler = {}) {
    app_ = std::make_unique<TestApp>(StateRegistry{}, std::move(handler), SetupHook{},
                                     context::application_context(context::embedded_start_page()));
    auto window = app_->create_window(settings("main"));
    if (!window) ADD_FAILURE() << window.error();
    app_->clear_effects();
    return *app_;
  }

 private:
  // Owns the current app until the next app() call or the end of the test.
  std::unique_ptr<TestApp> app_;
};

TEST_F(DoubleTiming, WindowOperationsFromATaskHappenOnTheLoopsNextTurn) {
  const struct {
    const char* name;
    std::function<Status(Window&)> operation;
    const char* effect;
  } cases[] = {
      {"unminimize", [](Window& w) { return w.unminimize(); }, "unminimize main"},
      {"show", [](Window& w) { return w.show(); }, "show main"},
      {"focus", [](Window& w) { return w.set_focus(); }, "focus main"},
      {"navigate",
       [](Window& w) {
         return w.webview().navigate(*url::Url::parse("http://brisca.localhost/b"));
       },
       "navigate main http://brisca.localhost/b"},
  };
  // Each case runs in three steps on one fresh app: called from the loop, called from a task, then
  // called from a task that also closes the window.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& app = this->app();
    auto window = app.get_window("main");
    // Called on the loop, the effect is recorded before the call returns.
    ASSERT_TRUE(c.operation(*window));
    EXPECT_EQ(app.effects(), std::vector<std::string>{c.effect}) << "on the loop: at once";
    app.clear_effects();

    std::vector<std::string> seen_in_task;
    // The task captures window and app by reference; run_tasks below runs it to the end before
    // either goes out of scope.
    app.spawn([&] {
      EXPECT_TRUE(c.operation(*window));
      // This snapshot is taken inside the task and must still be empty, since the effect waits for
      // the loop.
      seen_in_task = app.effects();
    });
    // Finishes the task and lets the loop take its next turn, which applies the waiting effect.
    app.run_tasks();
    EXPECT_EQ(seen_in_task, std::vector<std::string>{}) << "from a task: not before it ends";
    EXPECT_EQ(app.effects(), std::vector<std::string>{c.effect});
    app.clear_effects();

    // The window closes before the loop's turn comes: the effect is lost.
    app.spawn([&] {
      EXPECT_TRUE(c.operation(*window));
      app.close_window("main");
    });
    app.run_tasks();
    // Only the close appears; the operation queued before it leaves no trace.
    EXPECT_EQ(app.effects(), std::vector<std::string>{"close main"});
  }
}

TEST_F(DoubleTiming, LoopOnlyOperationsRefuseATask) {
  auto& app = this->app();
  std::vector<std::string> errors;
  app.spawn([&] {
    auto window = app.create_window(settings("other"));
    // A refused call yields an error naming the event-loop thread, which is recorded in place of
    // "created" or "set".
    errors.push_back(window ? "created" : window.error());
    auto menu = app.set_menu(Menu{});
    errors.push_back(menu ? "set" : menu.error());
  });
  app.run_tasks();
  EXPECT_EQ(errors, (std::vector<std::string>{"windows are created on the event-loop thread",
                                              "the menu is set on the event-loop thread"}));
  // Neither refused call left a window or a menu behind.
  EXPECT_EQ(app.get_window("other"), nullptr);
  EXPECT_FALSE(app.menu());
}

// The handler keeps the resolver; the test answers the call later.
TEST_F(DoubleTiming, ALaterAnswerReachesAnOpenWindowAndIsDroppedAfterItCloses) {
  // Four cases cross two choices: is the window closed before the answer, and does the answer come
  // from the loop or from a task.
  const struct {
    const char* name;
    bool close_first;
    bool from_task;
  } cases[] = {
      {"open window, from the loop", false, false},
      {"open window, from a task", false, true},
      {"closed window, from the loop", true, false},
      {"closed window, from a task", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<InvokeResolver> kept;
    // The handler keeps the resolver and returns true, so start_invoke leaves the call pending.
    // kept is captured by reference and is set while start_invoke runs.
    auto& app = this->app([&](Invoke& invoke) {
      kept = invoke.resolver;
      return true;
    });
    // The returned outcome's answered, cancelled and value fields later show what reached the
    // page.
    auto outcome = app.start_invoke("main", PAGE, "native_info", nlohmann::json::object());
    ASSERT_TRUE(kept);
    EXPECT_FALSE(outcome->answered) << "pending";
    if (c.close_first) app.close_window("main");
    if (c.from_task) {
      app.spawn([&] {
        kept->resolve(R"({"late":true})");
        // Neither flag may be set inside the task; delivery waits for the loop's turn after the
        // task.
        EXPECT_FALSE(outcome->answered || outcome->cancelled) << "not before the task ends";
      });
      app.run_tasks();
    } else {
      kept->resolve(R"({"late":true})");
    }
    // Open window: the call is answered with the value. Closed window: the call is cancelled with
    // an empty value, whichever thread resolved it.
    EXPECT_EQ(outcome->answered, !c.close_first);
    EXPECT_EQ(outcome->cancelled, c.close_first);
    EXPECT_EQ(outcome->value, c.close_first ? "" : R"({"late":true})");
    kept.reset();  // the resolver outlives nothing it points to
  }
}

}  // namespace
}  // namespace platform::testing
