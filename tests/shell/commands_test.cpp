#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <brisca/build_config.h>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "lib.h"
#include "notify.h"
#include "shell_fixture.h"
#include "windows.h"

namespace brisca {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string PRODUCT = std::string(build::SHELL_ORIGIN) + "/dashboard/carriers";
const std::string SHOWN = R"({"shown":true,"reason":null})";
const std::string LIMITED = R"({"shown":false,"reason":"rate-limited"})";

class NativeCommandTest : public testing::ShellTest {
 protected:
  platform::testing::TestApp& app() {
    if (!app_) app_ = &start();
    return *app_;
  }
  std::shared_ptr<const platform::testing::InvokeOutcome> start_notify(json request) {
    return app().start_invoke("main", PRODUCT, "native_notify",
                              json{{"request", std::move(request)}});
  }
  // The page's call once the notification daemon has answered.
  platform::testing::InvokeOutcome notify(json request) {
    auto outcome = start_notify(std::move(request));
    app().answer_notifications();
    return *outcome;
  }
  std::vector<std::string> notifications() {
    std::vector<std::string> shown;
    for (const auto& effect : app().effects()) {
      if (effect.starts_with("notify ")) shown.push_back(effect.substr(7));
    }
    return shown;
  }

 private:
  platform::testing::TestApp* app_ = nullptr;
};

TEST_F(NativeCommandTest, InfoAnswersTheSameFourMembersWhateverTheArguments) {
  const std::string expected =
      R"({"shell":"gtk","bridgeVersion":1,"appVersion":"0.1.2","platform":"windows"})";
  for (const auto& args : {json::object(), json{{"x", 1}}, json::array({1, 2}), json(nullptr)}) {
    auto outcome = app().invoke("main", PRODUCT, "native_info", args);
    EXPECT_TRUE(outcome.resolved);
    EXPECT_EQ(outcome.value, expected);
  }
  auto bytes = app().invoke("main", PRODUCT, "native_info", std::vector<std::uint8_t>{1});
  EXPECT_EQ(bytes.value, expected);
}

TEST_F(NativeCommandTest, TheProgramVersionIsTheConfigurationRecordsVersion) {
  EXPECT_EQ(app().context().config_record.version, std::string(commands::APP_VERSION));
}

TEST_F(NativeCommandTest, OtherNamesAreDeclined) {
  for (const char* name : {"Native_Info", "native_info ", "native_notify2", "", "native"}) {
    SCOPED_TRACE(name);
    // The access check refuses them before the handler; the handler declines them too.
    json body = json::object();
    platform::Invoke invoke{name, body, app().window("main")->webview(), {}, nullptr};
    EXPECT_FALSE(handle_native_command(invoke));
  }
}

TEST_F(NativeCommandTest, NotifyShowsTheTrimmedTextsAndAnswersShown) {
  const struct {
    json request;
    const char* shown;
  } cases[] = {
      {{{"title", "  Load ready \t"}, {"body", "\n Carrier 12 accepted \u3000"}},
       "Load ready|Carrier 12 accepted"},
      {{{"title", "T"}}, "T"},
      {{{"title", "T"}, {"body", nullptr}}, "T"},
      {{{"title", "T"}, {"body", ""}}, "T"},
      {{{"title", "T"}, {"body", " \n "}}, "T"},
      {json::array({"Array title"}), "Array title"},
      {json::array({"A", "line one\nline two"}), "A|line one\nline two"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.dump());
    app().clear_effects();
    app().state<notify::NotifyLimiter>().recent.clear();
    auto outcome = notify(c.request);
    EXPECT_TRUE(outcome.resolved) << outcome.value;
    EXPECT_EQ(outcome.value, SHOWN);
    EXPECT_THAT(notifications(), ElementsAre(c.shown));
  }
}

TEST_F(NativeCommandTest, NotifyFailuresAreJsonStringsAndUseNoSlot) {
  const std::string long_title(121, 'x');
  const struct {
    json args;
    const char* message;
  } cases[] = {
      {{{"request", {{"title", ""}}}}, "title is required"},
      {{{"request", {{"title", " \t "}}}}, "title is required"},
      {{{"request", {{"title", std::string(130, ' ')}, {"body", "a\tb"}}}}, "title is required"},
      {{{"request", {{"title", long_title}}}}, "title must be at most 120 characters"},
      {{{"request", {{"title", long_title + "\t" + long_title}}}},
       "title must be at most 120 characters"},
      {{{"request", {{"title", "a\tb"}, {"body", "c\td"}}}},
       "title must not contain control characters"},
      {{{"request", {{"title", "T"}, {"body", std::string(401, 'b')}}}},
       "body must be at most 400 characters"},
      {{{"request", {{"title", "T"}, {"body", "a\rb"}}}},
       "body must not contain control characters"},
      {{{"request", {{"title", "T"}, {"icon", "x"}}}},
       "invalid args `request` for command `native_notify`: unknown field `icon`, expected `title` "
       "or `body`"},
      {json::object(),
       "invalid args `request` for command `native_notify`: command native_notify missing required "
       "key request"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto outcome = app().invoke("main", PRODUCT, "native_notify", c.args);
    EXPECT_FALSE(outcome.resolved);
    EXPECT_EQ(outcome.value, json(c.message).dump());
  }
  EXPECT_THAT(notifications(), IsEmpty());
  EXPECT_THAT(app().state<notify::NotifyLimiter>().recent, IsEmpty());
}

TEST_F(NativeCommandTest, ASixthNotificationWithinSixtySecondsIsRateLimited) {
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(notify({{"title", "n" + std::to_string(i)}}).value, SHOWN);
    app().advance_clock({1, 0});
  }
  app().advance_clock({5, 0});  // 10 s after the first
  auto refused = notify({{"title", "sixth"}});
  EXPECT_TRUE(refused.resolved);
  EXPECT_EQ(refused.value, LIMITED);
  app().set_clock(platform::testing::environment().start_time +
                  platform::Duration{59, 900'000'000});
  EXPECT_EQ(notify({{"title", "at 59.9 s"}}).value, LIMITED);
  app().set_clock(platform::testing::environment().start_time + platform::Duration{60, 0});
  EXPECT_EQ(notify({{"title", "at 60 s"}}).value, SHOWN);
  EXPECT_EQ(notify({{"title", "again"}}).value, LIMITED);
  EXPECT_THAT(notifications(), ElementsAre("n0", "n1", "n2", "n3", "n4", "at 60 s"));
}

TEST_F(NativeCommandTest, AShownNotificationIsAnsweredOnceTheDaemonHasTakenIt) {
  auto pending = start_notify({{"title", "T"}});
  EXPECT_THAT(notifications(), ElementsAre("T"));
  EXPECT_FALSE(pending->answered);
  // Other calls are answered meanwhile.
  EXPECT_TRUE(app().invoke("main", PRODUCT, "native_info", json::object()).resolved);
  EXPECT_FALSE(pending->answered);
  EXPECT_EQ(app().answer_notifications(), 1u);
  EXPECT_TRUE(pending->resolved);
  EXPECT_EQ(pending->value, SHOWN);
}

TEST_F(NativeCommandTest, AFailedShowIsAnErrorAndStillUsesItsSlot) {
  app();
  env().notification_error = "daemon gone";
  auto failed = notify({{"title", "T"}});
  EXPECT_TRUE(failed.answered);
  EXPECT_FALSE(failed.resolved);
  EXPECT_EQ(failed.value, R"("notification could not be shown: daemon gone")");
  EXPECT_EQ(app().state<notify::NotifyLimiter>().recent.size(), 1u);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(notify({{"title", "T"}}).resolved);
  EXPECT_EQ(notify({{"title", "T"}}).value, LIMITED);
}

TEST_F(NativeCommandTest, AnAnswerAfterTheWindowClosedIsDropped) {
  auto pending = start_notify({{"title", "T"}});
  app().close_window("main");
  EXPECT_EQ(app().answer_notifications(), 1u);
  EXPECT_FALSE(pending->answered);
  EXPECT_TRUE(pending->cancelled);
}

TEST_F(NativeCommandTest, BothCommandsReachTheHandlerOnlyFromTheTwoWindowsOnGrantedPages) {
  ASSERT_TRUE(windows::open_route_window(app(), {"/dashboard", windows::ShellWindow::Dashboard}));
  const struct {
    const char* window;
    std::string page;
    bool admitted;
  } cases[] = {
      {"main", PRODUCT, true},
      {"dashboard", std::string(build::SHELL_ORIGIN) + "/x?y#z", true},
      {"main", std::string(build::LOCAL_START_PAGE) + "?path=%2F", true},
      {"main", "https://accounts.google.com/", false},
      {"main", std::string(build::SHELL_ORIGIN) + ":8443/", false},
  };
  for (const auto& c : cases) {
    for (const char* command : {"native_info", "native_notify"}) {
      SCOPED_TRACE(c.page + " " + command);
      app().state<notify::NotifyLimiter>().recent.clear();
      auto started =
          app().start_invoke(c.window, c.page, command, json{{"request", {{"title", "T"}}}});
      app().answer_notifications();
      const auto& outcome = *started;
      EXPECT_EQ(outcome.resolved, c.admitted) << outcome.value;
      if (!c.admitted) {
        EXPECT_EQ(outcome.value,
                  json(std::string("Command ") + command + " not allowed by ACL").dump());
      }
    }
  }
}

}  // namespace
}  // namespace brisca
