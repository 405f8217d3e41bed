// The plug-in services of the headless platform.
#include <cstdlib>

#include "platform/backend.h"
#include "platform/launch_link_service.h"
#include "platform/second_launch.h"
#include "platform/testing/test_app.h"

namespace platform::testing {

namespace {

// The single-instance service keeps its callback as managed state.
struct SecondLaunchCallback {
  // Stored through manage_service so that second_launch can find it with try_state.
  SecondInstanceCallback callback;
};

class TestDeepLinks final : public LaunchLinkService {
 public:
  TestDeepLinks(TestApp& app, std::vector<std::string> schemes)
      : LaunchLinkService(std::move(schemes), environment().launch_args), app_(app) {
    // Launch links set in the Environment replace any taken from launch_args, and each must parse.
    if (const auto& links = environment().launch_links) {
      std::vector<url::Url> parsed;
      for (const auto& link : *links) parsed.push_back(url::Url::parse(link).value());
      set_current(std::move(parsed));
    }
  }

  Status register_all() override {
    for (const auto& scheme : schemes()) {
      // The failure is checked per scheme: the first scheme fails before it is recorded, and with
      // no schemes registration succeeds even when an error is set.
      if (auto& failure = environment().scheme_registration_error) return error(*failure);
      app_.record("register scheme " + scheme);
    }
    return {};
  }

  Result<std::optional<std::vector<url::Url>>> get_current() override {
    // With no failure set, the base class answers.
    if (auto& failure = environment().launch_links_error) return error(*failure);
    return LaunchLinkService::get_current();
  }

 private:
  TestApp& app_;
};

// The daemon takes each notification when the test lets it answer.
class TestNotifications final : public NotificationService {
 public:
  explicit TestNotifications(TestApp& app) : app_(app) {}
  void show(const Notification& n, std::function<void(Status)> done) override {
    // Title "Hi" and body "there" record "notify Hi|there"; without a body only "notify Hi" is
    // recorded, and without a title "notify |there".
    app_.record("notify " + n.title.value_or("") + (n.body ? "|" + *n.body : ""));
    waiting_.push_back(std::move(done));
  }

  std::size_t answer() {
    // Taken first: an answer may show another notification.
    auto answering = std::exchange(waiting_, {});
    for (auto& done : answering) {
      // The failure is read for each callback, so a callback that changes the error affects the
      // callbacks after it.
      const auto& failure = environment().notification_error;
      done(failure ? Status(error(*failure)) : Status{});
    }
    // Counts only the callbacks taken at the start; notifications shown by them wait for the next
    // answer.
    return answering.size();
  }

 private:
  TestApp& app_;
  std::vector<std::function<void(Status)>> waiting_;
};

class TestOpener final : public Opener {
 public:
  explicit TestOpener(TestApp& app) : app_(app) {}
  Status open_url(std::string_view url) override {
    // The request is recorded even when it then fails.
    app_.record("open " + std::string(url));
    if (auto& failure = environment().opener_error) return error(*failure);
    return {};
  }

 private:
  TestApp& app_;
};

template <class Start>
class TestPlugin final : public Plugin {
 public:
  TestPlugin(std::string_view name, Start start) : name_(name), start_(std::move(start)) {}
  std::string_view name() const override { return name_; }
  // The app is cast to TestApp, so the plugin expects the test backend's app.
  Status start(App& app) override { return start_(static_cast<TestApp&>(app)); }

 private:
  // Only a view is kept, so the name must outlive the plugin; the callers here pass string
  // literals.
  std::string_view name_;
  Start start_;
};

template <class Start>
std::unique_ptr<Plugin> make_plugin(std::string_view name, Start start) {
  return std::make_unique<TestPlugin<Start>>(name, std::move(start));
}

class TestAppBuilder final : public AppBuilder {
 public:
  Result<std::unique_ptr<App>> build(context::ShellContext context) override {
    // A build error fails before the app is made and before any plugin starts.
    if (auto& failure = environment().build_error) return error(*failure);
    auto app = std::make_unique<TestApp>(std::move(states_), std::move(command_handler_),
                                         std::move(setup_), std::move(context));
    for (auto& plugin : plugins_) {
      // Plugins start in order; the first failure ends the build, and only plugins that started
      // are noted.
      if (auto started = plugin->start(*app); !started) return error(started.error());
      app->note_started(plugin->name());
    }
    // Set only on success; the caller owns the app, so the pointer is valid only while the caller
    // keeps it.
    last_built = app.get();
    return std::unique_ptr<App>(std::move(app));
  }

  static inline TestApp* last_built = nullptr;
};

}  // namespace

void TestApp::second_launch(std::vector<std::string> args, std::string cwd) {
  record("second launch");
  // With no single-instance plugin, the callback is empty.
  auto* hook = try_state<SecondLaunchCallback>();
  receive_second_launch(*this, hook ? hook->callback : SecondInstanceCallback{}, std::move(args),
                        std::move(cwd));
}

void TestApp::announce_deep_links(std::string_view payload) {
  auto* links = try_state<DeepLinkService>();
  if (!links) fatal("no deep-link service to announce from");
  // The deep-link service is taken as a LaunchLinkService, which TestDeepLinks is.
  static_cast<LaunchLinkService*>(links)->announce(payload);
}

std::size_t TestApp::answer_notifications() {
  auto* notifications = try_state<NotificationService>();
  if (!notifications) fatal("no notification service to answer from");
  // The service is taken as TestNotifications, which notification_plugin installs.
  return static_cast<TestNotifications*>(notifications)->answer();
}

TestApp* last_built_app() { return TestAppBuilder::last_built; }

}  // namespace platform::testing

namespace platform {

using testing::environment;
using testing::TestApp;

std::unique_ptr<AppBuilder> create_app_builder() {
  return std::make_unique<testing::TestAppBuilder>();
}

std::unique_ptr<Plugin> single_instance_plugin(SecondInstanceCallback on_second_instance) {
  return testing::make_plugin(
      "single-instance", [cb = std::move(on_second_instance)](TestApp& app) {
        // A second copy hands over and ends before anything else starts.
        if (environment().another_copy_running) std::_Exit(0);
        app.manage_service(
            std::make_shared<testing::SecondLaunchCallback>(testing::SecondLaunchCallback{cb}));
        return Status{};
      });
}

std::unique_ptr<Plugin> deep_link_plugin() {
  return testing::make_plugin("deep-link", [](TestApp& app) {
    // The schemes come from the configuration in the context the app was built with.
    auto schemes = app.context().config_record.deep_link_schemes();
    app.manage_service<DeepLinkService>(std::make_shared<testing::TestDeepLinks>(app, schemes));
    return Status{};
  });
}

std::unique_ptr<Plugin> notification_plugin() {
  return testing::make_plugin("notification", [](TestApp& app) {
    app.manage_service<NotificationService>(std::make_shared<testing::TestNotifications>(app));
    return Status{};
  });
}

std::unique_ptr<Plugin> opener_plugin() {
  return testing::make_plugin("opener", [](TestApp& app) {
    app.manage_service<Opener>(std::make_shared<testing::TestOpener>(app));
    return Status{};
  });
}

}  // namespace platform
