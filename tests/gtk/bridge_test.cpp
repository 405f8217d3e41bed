// The page bridge and the native commands in the real web view, with a local
// server standing in for the product origin (http://127.0.0.1:PORT, granted
// the two commands like the product origin), and the "Go" menu's keys.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <mutex>

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "bridge.h"
#include "desktop_harness.h"
#include "gobject_ptr.h"
#include "lib.h"
#include "menu.h"
#include "navigation.h"
#include "notify.h"
#include "platform/backend.h"
#include "test_handlers.h"
#include "test_process.h"
#include "url/label_pattern.h"
#include "url/url_pattern.h"
#include "windows.h"

namespace {

using desktop::record;
using nlohmann::json;

// The program's table, plus both commands for the stand-in origin.
context::ShellContext context_granting_loopback() {
  // Starts from the program's own context and adds loopback grants, keeping every entry the
  // program already has.
  auto context = desktop::program_context();
  // The port is left unset, as in the string form's "*", so whatever port the server gets must
  // match.
  url::UrlPatternInit init;
  init.protocol = "http";
  init.hostname = "127.0.0.1";
  init.pathname = "*";
  auto pattern = url::UrlPattern::parse(init);
  for (const char* command : {"native_info", "native_notify"}) {
    // The grant covers windows labelled "dashboard" and "main"; every window these tests open is
    // "main".
    context::AccessEntry entry{
        context::RemotePage{"http://127.0.0.1:*/*", *pattern},
        {*url::LabelPattern::compile("dashboard"), *url::LabelPattern::compile("main")},
        {},
        std::nullopt};
    context.access_table.allowed_commands[command].push_back(std::move(entry));
  }
  return context;
}

// Start-up as the program does it, with only the notification service, and
// the single-instance service when second launches are to be heard.
void run_shell(platform::SetupHook setup, platform::SecondInstanceCallback on_second_launch = {}) {
  auto builder = platform::create_app_builder();
  // The single-instance plugin is added only when a callback is given.
  if (on_second_launch) builder->plugin(platform::single_instance_plugin(on_second_launch));
  // The same managed state as the program's start-up, so the commands behave as they do in the
  // product.
  builder->manage<brisca::notify::NotifyLimiter>();
  builder->manage<brisca::navigation::ExternalOpenThrottle>();
  builder->manage<brisca::windows::PendingRoutes>();
  builder->invoke_handler(brisca::handle_native_command);
  builder->plugin(platform::notification_plugin());
  builder->setup(std::move(setup));
  // A failed build is recorded, and _exit(3) ends the child at once with a code the parent's
  // exit-code assertion reports.
  auto app = builder->build(context_granting_loopback());
  if (!app) {
    record("build failed: " + app.error());
    _exit(3);
  }
  (*app)->run();
}

// A window on the stand-in origin with the bridge assembled for it.
platform::WindowSettings product_window(unsigned port, std::string path) {
  // The bridge script is built for exactly this origin; a page from any other origin does not get
  // the bridge.
  std::string origin = "http://127.0.0.1:" + std::to_string(port);
  auto settings = desktop::window_settings("main", origin + path);
  // As a main-frame init script, the bridge runs only in the top frame, never in iframes.
  settings.main_frame_init_scripts = {brisca::bridge::bridge_script_for(*url::Url::parse(origin))};
  return settings;
}

// Runs `script` once in the window "main" after its first page finished
// loading, records "reply <json>", then quits.
void run_once_loaded(unsigned port, std::string path, std::string script,
                     std::function<void()> on_loaded = {}) {
  // Captures by copy because the setup runs later, inside the application.
  run_shell([=](platform::App& app) -> platform::Status {
    auto settings = product_window(port, path);
    // Shared by every copy of the callback, so only the first finished load replies.
    auto done = std::make_shared<bool>(false);
    settings.on_page_load = [script, done, on_loaded](platform::Window&, const url::Url&,
                                                      platform::PageLoadEvent event) {
      // Later loads, such as a page that navigates away after replying, are ignored, so the child
      // records a single reply.
      if (event != platform::PageLoadEvent::Finished || *done) return;
      *done = true;
      // The hook runs before the script is sent to the page.
      if (on_loaded) on_loaded();
      desktop::reply_and_quit("main", script);
    };
    auto window = app.create_window(std::move(settings));
    if (!window) return platform::error(window.error());
    return {};
  });
}

// In the child: a second copy of a program with the shell's identifier
// starts; records "second copy exited <code>" when it has ended.
void launch_second_copy() {
  // The second copy is the probe program, started with BRISCA_PROBE=instance in a copy of this
  // environment.
  std::string probe = brisca::test::probe_path();
  char* argv[] = {probe.data(), nullptr};
  char** env = g_environ_setenv(g_get_environ(), "BRISCA_PROBE", "instance", TRUE);
  GPid pid = 0;
  // Not reaping the child is required for g_child_watch_add to report its exit status.
  if (!g_spawn_async(nullptr, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid,
                     nullptr)) {
    record("second copy did not start");
  } else {
    g_child_watch_add(
        pid,
        [](GPid child, gint status, gpointer) {
          // A normal exit reports its code, and a signal death reports 128 plus the signal number.
          record("second copy exited " +
                 std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)));
          g_spawn_close_pid(child);
        },
        nullptr);
  }
  // The environment copy is freed once the spawn call has returned.
  g_strfreev(env);
}

json reply_of(const desktop::ChildResult& result) {
  auto replies = desktop::lines_with(result.lines, "reply ");
  // Without exactly one reply, a JSON string naming all recorded lines is returned, so the
  // comparisons fail and show what the child did.
  if (replies.size() != 1) return json("no single reply: " + testing::PrintToString(result.lines));
  // substr(6) strips "reply "; with exceptions off, bad JSON gives a discarded value instead of
  // throwing.
  return json::parse(replies[0].substr(6), nullptr, false);
}

// Sees, as a bus monitor, each Notify call and the answer of the
// notification daemon to it.
class DaemonAnswers {
 public:
  DaemonAnswers() {
    // A separate connection, because BecomeMonitor turns a connection into a receive-only monitor.
    bus_ = g_dbus_connection_new_for_address_sync(
        std::getenv("DBUS_SESSION_BUS_ADDRESS"),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    // Without a bus, or without a daemon owning the name, nothing is recorded and answered() stays
    // empty.
    if (!bus_) return;
    // The daemon's unique name is needed to match the method returns it sends.
    auto owner = platform::gtk::adopt(g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetNameOwner", g_variant_new("(s)", "org.freedesktop.Notifications"),
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr));
    if (!owner) return;
    const char* name = nullptr;
    g_variant_get(owner.get(), "(&s)", &name);
    daemon_ = name;
    // The filter is installed before becoming a monitor so that no message arrives unseen.
    g_dbus_connection_add_filter(bus_, &DaemonAnswers::filter, this, nullptr);
    std::string answers = "type='method_return',sender='" + daemon_ + "'";
    // The first rule catches Notify calls and the second the daemon's returns; the list is
    // null-terminated for the ^as format.
    const char* rules[] = {
        "type='method_call',interface='org.freedesktop.Notifications',member='Notify'",
        answers.c_str(), nullptr};
    // Only the call matters; its reply is released at once.
    platform::gtk::adopt(g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
        "BecomeMonitor", g_variant_new("(^asu)", rules, 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000,
        nullptr, nullptr));
  }
  // "summary|body -> id" for each Notify call the daemon answered with an id.
  std::vector<std::string> answered() {
    // Locked because the filter runs on GDBus's worker thread. A call counts only when a return
    // with the same sender#serial key carried an id above 0, and calls keep their arrival order.
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    for (const auto& [serial, call] : calls_) {
      auto id = ids_.find(serial);
      if (id != ids_.end() && id->second > 0) lines.push_back(call);
    }
    return lines;
  }

 private:
  // Runs for every message on the monitor connection.
  static GDBusMessage* filter(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                              gpointer data) {
    auto& self = *static_cast<DaemonAnswers*>(data);
    // Outgoing messages are passed through untouched.
    if (!incoming) return message;
    std::lock_guard lock(self.mutex_);
    GVariant* body = g_dbus_message_get_body(message);
    auto type = g_dbus_message_get_message_type(message);
    if (type == G_DBUS_MESSAGE_TYPE_METHOD_CALL && body &&
        g_strcmp0(g_dbus_message_get_member(message), "Notify") == 0 &&
        g_variant_is_of_type(body, G_VARIANT_TYPE("(susssasa{sv}i)"))) {
      const char *summary = nullptr, *text = nullptr;
      g_variant_get_child(body, 3, "&s", &summary);
      g_variant_get_child(body, 4, "&s", &text);
      // The key is the caller's unique name plus the call serial. The daemon's return carries the
      // same pair as destination and reply serial, so the two keys meet in ids_.
      std::string key =
          std::string(g_dbus_message_get_sender(message) ? g_dbus_message_get_sender(message)
                                                         : "") +
          "#" + std::to_string(g_dbus_message_get_serial(message));
      std::string shown = std::string(summary) + "|" + text;
      // Newlines become the two characters \n, so each call stays on one recorded line:
      // "Accepted\nload 7" is recorded as Accepted\\nload 7.
      for (auto at = shown.find('\n'); at != std::string::npos; at = shown.find('\n', at))
        shown.replace(at, 1, "\\n");
      self.calls_.emplace_back(key, shown);
    } else if (type == G_DBUS_MESSAGE_TYPE_METHOD_RETURN && body &&
               g_variant_is_of_type(body, G_VARIANT_TYPE("(u)"))) {
      guint32 id = 0;
      g_variant_get(body, "(u)", &id);
      std::string key = std::string(g_dbus_message_get_destination(message)
                                        ? g_dbus_message_get_destination(message)
                                        : "") +
                        "#" + std::to_string(g_dbus_message_get_reply_serial(message));
      self.ids_[key] = id;
    }
    // A filter that drops a message must release it itself before returning null.
    if (type == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
      g_object_unref(message);  // a monitor must not answer calls
      return nullptr;
    }
    return message;
  }

  // Opened in the constructor; null when the bus could not be reached.
  GDBusConnection* bus_ = nullptr;
  std::string daemon_;
  std::mutex mutex_;
  // Each Notify call as (sender#serial key, "summary|body"), in arrival order.
  std::vector<std::pair<std::string, std::string>> calls_;
  // The id the daemon returned, by the key of the call it answered.
  std::map<std::string, guint32> ids_;
};

// The process that owns the notification daemon's name.
pid_t notification_daemon_pid() {
  // Asks the bus for the process id behind the notification name, and returns 0 when the bus, the
  // name or the call fails.
  auto bus = platform::gtk::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) return 0;
  auto reply = platform::gtk::adopt(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.Notifications"),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr));
  if (!reply) return 0;
  guint32 pid = 0;
  g_variant_get(reply.get(), "(u)", &pid);
  return static_cast<pid_t>(pid);
}

constexpr const char* PRODUCT_PAGE =
    "<!doctype html><html><head><title>Product</title></head><body>product</body></html>";

// Six notifications are sent in sequence, and then one whose title is only spaces.
TEST(Bridge, AProductPageCallsInfoAndNotifyAndTheDaemonShowsTheNotifications) {
  auto result = desktop::run_in_child([] {
    unsigned port = desktop::start_server({{"/product.html", {200, "text/html", PRODUCT_PAGE}}});
    run_once_loaded(port, "/product.html", R"JS(
const bridge = window.__BRISCA_NATIVE__;
const descriptor = Object.getOwnPropertyDescriptor(window, '__BRISCA_NATIVE__');
const settle = (p) => p.then((value) => ({ value }), (error) => ({ error: String(error && error.message || error) }));
const info = await bridge.info();
const notified = [];
for (let i = 1; i <= 6; i++) notified.push(await settle(bridge.notify({ title: ' Load ' + i + ' ', body: 'Body ' + i })));
const empty = await settle(bridge.notify({ title: '  ' }));
return {
  info, notified, empty,
  keys: Object.keys(bridge), frozen: Object.isFrozen(bridge),
  descriptor: [descriptor.enumerable, descriptor.configurable, descriptor.writable],
  marks: [document.documentElement.dataset.nativeShell, document.documentElement.dataset.nativePlatform],
};
)JS");
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  auto reply = reply_of(result);
  EXPECT_EQ(reply["info"],
            json::parse(
                R"({"shell":"gtk","bridgeVersion":1,"appVersion":"0.1.2","platform":"windows"})"));
  json shown = json::parse(R"({"value":{"shown":true,"reason":null}})");
  json limited = json::parse(R"({"value":{"shown":false,"reason":"rate-limited"}})");
  // The first five are shown and the sixth is refused as rate-limited.
  EXPECT_EQ(reply["notified"], json::array({shown, shown, shown, shown, shown, limited}));
  EXPECT_EQ(reply["empty"], json::parse(R"({"error":"title is required"})"));
  // The bridge's own keys in this order, with the object frozen and its window property
  // non-enumerable, non-configurable and read-only.
  EXPECT_EQ(reply["keys"], json::parse(R"(["shell","bridgeVersion","platform","notify","info"])"));
  EXPECT_EQ(reply["frozen"], true);
  EXPECT_EQ(reply["descriptor"], json::parse("[false,false,false]"));
  // The page is marked through data attributes on the root element.
  EXPECT_EQ(reply["marks"], json::parse(R"(["gtk","windows"])"));
}

TEST(Bridge, TheNotificationDaemonAnswersEachShownNotification) {
  auto result = desktop::run_in_child([] {
    unsigned port = desktop::start_server({{"/product.html", {200, "text/html", PRODUCT_PAGE}}});
    // Static, so the capture-less callbacks below can reach the monitor; it is created before the
    // shell, so it watches from the first Notify onwards.
    static std::shared_ptr<DaemonAnswers> answers;
    answers = std::make_shared<DaemonAnswers>();
    run_shell([port](platform::App& app) -> platform::Status {
      auto settings = product_window(port, "/product.html");
      settings.on_page_load = [](platform::Window&, const url::Url&,
                                 platform::PageLoadEvent event) {
        if (event != platform::PageLoadEvent::Finished) return;
        desktop::eval("main", R"JS(
return [await window.__BRISCA_NATIVE__.notify({ title: ' Carrier 12 ', body: 'Accepted\nload 7 ' }),
        await window.__BRISCA_NATIVE__.notify({ title: 'Title only' })];
)JS",
                      [](std::string reply) {
                        record("reply " + reply);
                        // The bus monitor sees the daemon's answers on a connection of its own.
                        desktop::when([] { return answers->answered().size() >= 2; },
                                      "the daemon's answers",
                                      [] {
                                        for (const auto& line : answers->answered())
                                          record("daemon " + line);
                                        desktop::quit();
                                      });
                      });
      };
      auto window = app.create_window(std::move(settings));
      if (!window) return platform::error(window.error());
      return {};
    });
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(reply_of(result), json::parse(R"([{"shown":true,"reason":null},
                                               {"shown":true,"reason":null}])"));
  // The summary and body reach the daemon trimmed, with the inner newline kept; a notification
  // with only a title sends an empty body.
  EXPECT_EQ(desktop::lines_with(result.lines, "daemon "),
            (std::vector<std::string>{"daemon Carrier 12|Accepted\\nload 7", "daemon Title only|"}))
      << testing::PrintToString(result.lines);
}

TEST(Bridge, OtherOriginsAndCrossOriginFramesCannotReachTheCommands) {
  auto result = desktop::run_in_child([] {
    // The frame comes from the other loopback name: another origin.
    unsigned port = desktop::start_server({
        {"/plain.html", {200, "text/html", PRODUCT_PAGE}},
        {"/top.html", {200, "text/html", R"(<script>
window.frameReport = new Promise((r) => addEventListener('message', (e) => r(e.data)));
</script><iframe src="http://localhost:{PORT}/frame.html"></iframe>)"}},
        {"/frame.html", {200, "text/html", R"(<script>
const report = [];
const attempt = (name, fn) => {
  try { const r = fn(); report.push(name + ':' + (r === undefined ? 'undefined' : typeof r)); }
  catch (e) { report.push(name + ':' + e.name); }
};
attempt('own', () => window.__BRISCA_NATIVE__);
attempt('ipc', () => window.__BRISCA_IPC__);
attempt('parentBridge', () => parent.__BRISCA_NATIVE__.info());
attempt('parentIpc', () => parent.__BRISCA_IPC__.invoke('native_notify', { request: { title: 'frame' } }));
parent.postMessage(report, '*');
</script>)"}},
    });
    // The top page waits for the frame's report, uses the bridge itself, and then navigates to
    // localhost; the shared done flag keeps that second load from replying again.
    run_once_loaded(port, "/top.html", R"JS(
const frame = await window.frameReport;
const settle = (p) => p.then((value) => ({ value }), (error) => ({ error: String(error) }));
const top = await settle(window.__BRISCA_NATIVE__.info());
// Now a page of another origin in the same window.
location.href = location.href.replace('127.0.0.1', 'localhost').replace('top.html', 'plain.html');
return { frame, top };
)JS");
  });
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  auto reply = reply_of(result);
  // Inside the cross-origin frame neither object exists, and reaching the parent's objects throws
  // SecurityError.
  EXPECT_EQ(
      reply["frame"],
      json::parse(
          R"(["own:undefined","ipc:undefined","parentBridge:SecurityError","parentIpc:SecurityError"])"));
  EXPECT_TRUE(reply["top"].contains("value")) << reply;

  auto other = desktop::run_in_child([] {
    unsigned port = desktop::start_server({{"/plain.html", {200, "text/html", PRODUCT_PAGE}}});
    run_shell([port](platform::App& app) -> platform::Status {
      // The bridge is assembled for the stand-in origin; the page is on another.
      auto settings = product_window(port, "/plain.html");
      settings.start_address = "http://localhost:" + std::to_string(port) + "/plain.html";
      settings.on_page_load = [](platform::Window&, const url::Url&,
                                 platform::PageLoadEvent event) {
        if (event != platform::PageLoadEvent::Finished) return;
        desktop::reply_and_quit("main", R"JS(
const settle = (p) => p.then((value) => ({ value }), (error) => ({ error: String(error) }));
return {
  bridge: '__BRISCA_NATIVE__' in window,
  marks: document.documentElement.hasAttribute('data-native-shell'),
  info: await settle(window.__BRISCA_IPC__.invoke('native_info')),
  notify: await settle(window.__BRISCA_IPC__.invoke('native_notify', { request: { title: 'x' } })),
};
)JS");
      };
      auto window = app.create_window(std::move(settings));
      if (!window) return platform::error(window.error());
      return {};
    });
  });
  ASSERT_EQ(other.exit_code, 0) << other.errors;
  // The page gets neither the bridge nor the marks, and both raw IPC calls are refused by the
  // access table, which grants only 127.0.0.1.
  EXPECT_EQ(reply_of(other), json::parse(R"({"bridge":false,"marks":false,
      "info":{"error":"Command native_info not allowed by ACL"},
      "notify":{"error":"Command native_notify not allowed by ACL"}})"));
}

// Waits, from a child, until the notification daemon's name has an owner
// (or none); the daemon is started first when asked to.
void await_notification_daemon(bool present, bool start = false) {
  // Runs in a child, because GDBus in this process would not survive the next fork.
  desktop::run_in_child([present, start] {
    if (start) {
      const char* argv[] = {"/usr/lib/notification-daemon/notification-daemon", nullptr};
      // In a session of its own, as the desktop starts it: a test that stops
      // it leaves no stopped process in the caller's process group.
      g_spawn_async(
          nullptr, const_cast<char**>(argv), nullptr,
          static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
          [](gpointer) { setsid(); }, nullptr, nullptr, nullptr);
    }
    // Polls every 20 ms, up to 250 times (about 5 seconds), until the name's owner is present or
    // absent as asked.
    for (int tries = 0; tries < 250 && (notification_daemon_pid() > 0) != present; ++tries)
      g_usleep(20'000);
    _exit(0);
  });
}

// The daemon's process, asked from a child: GDBus in this process would not
// survive the next fork.
pid_t daemon_pid_from_child() {
  auto asked = desktop::run_in_child([] {
    record(std::to_string(notification_daemon_pid()));
    _exit(0);
  });
  // Exactly one recorded line is read as the pid; anything else gives 0.
  return asked.lines.size() == 1 ? std::stoi(asked.lines[0]) : 0;
}

TEST(Bridge, WithTheDaemonStoppedTheWindowStaysResponsiveAndNotifyFailsOnceOverdue) {
  pid_t daemon = daemon_pid_from_child();
  ASSERT_GT(daemon, 0);
  auto result = desktop::run_in_child([daemon] {
    unsigned port = desktop::start_server({{"/product.html", {200, "text/html", PRODUCT_PAGE}}});
    // On a second launch, sets the flag the page polls for.
    auto second_launch_heard = [](platform::App&, std::vector<std::string>, std::string) {
      record("second launch");
      desktop::eval("main", "window.secondLaunchHeard = true; return true;", [](std::string) {});
    };
    run_shell(
        [=](platform::App& app) -> platform::Status {
          auto settings = product_window(port, "/product.html");
          auto started = std::make_shared<bool>(false);
          settings.on_page_load = [daemon, started](platform::Window&, const url::Url&,
                                                    platform::PageLoadEvent event) {
            // std::exchange returns the previous value, so only the first finished load stops the
            // daemon and runs the scripts.
            if (event != platform::PageLoadEvent::Finished || std::exchange(*started, true)) return;
            // SIGSTOP freezes the daemon, so its Notify answer never comes while the page keeps
            // working.
            record(kill(daemon, SIGSTOP) == 0 ? "daemon stopped" : "daemon not stopped");
            desktop::reply_and_quit("main", R"JS(
let settled = null;
const pending = window.__BRISCA_NATIVE__.notify({ title: 'While the daemon sleeps' })
  .then((value) => ({ value }), (error) => ({ error: String(error) }))
  .then((outcome) => (settled = outcome));
window.__notifyPending = true;
const frames = await new Promise((r) => { let n = 0; const tick = () => (++n === 10 ? r(n) : requestAnimationFrame(tick)); requestAnimationFrame(tick); });
const info = await window.__BRISCA_NATIVE__.info();
const pendingAfterInfo = settled === null;
while (!window.secondLaunchHeard) await new Promise((r) => setTimeout(r, 20));
const pendingAfterSecondLaunch = settled === null;
const outcome = await pending;
return { frames, shell: info.shell, pendingAfterInfo, pendingAfterSecondLaunch, outcome };
)JS");
            // A second copy starts while the call waits; the page waits until it is heard.
            desktop::eval("main",
                          "while (!window.__notifyPending) await new Promise((r) => setTimeout(r, "
                          "5)); return true;",
                          [](std::string) { launch_second_copy(); });
          };
          auto window = app.create_window(std::move(settings));
          if (!window) return platform::error(window.error());
          return {};
        },
        second_launch_heard);
  });
  // The daemon resumes before any assertion can end the test, so the suites that follow still have
  // it.
  kill(daemon, SIGCONT);
  ASSERT_EQ(result.exit_code, 0) << result.errors << testing::PrintToString(result.lines);
  EXPECT_EQ(result.lines.front(), "daemon stopped");
  EXPECT_EQ(desktop::lines_with(result.lines, "second copy "),
            std::vector<std::string>{"second copy exited 0"});
  auto reply = reply_of(result);
  // Ten animation frames, a completed info call and a heard second launch, all before the notify
  // settled, show the window stayed responsive.
  EXPECT_EQ(reply["frames"], 10);
  EXPECT_EQ(reply["shell"], "gtk");
  EXPECT_EQ(reply["pendingAfterInfo"], true);
  EXPECT_EQ(reply["pendingAfterSecondLaunch"], true);
  // With the daemon frozen, notify settles with an error after its 5-second limit.
  EXPECT_EQ(reply["outcome"],
            json::parse(R"({"error":"notification could not be shown: the notification daemon )"
                        R"(did not answer within 5 seconds"})"));
}

// Last of the suite: the desktop's daemon is started again afterwards.
TEST(Bridge, WithTheDaemonGoneNotifyFailsWithTheBussError) {
  pid_t daemon = daemon_pid_from_child();
  ASSERT_GT(daemon, 0);
  // The daemon is killed outright, and the test waits until its name has no owner.
  ASSERT_EQ(kill(daemon, SIGKILL), 0);
  await_notification_daemon(false);
  auto result = desktop::run_in_child([] {
    unsigned port = desktop::start_server({{"/product.html", {200, "text/html", PRODUCT_PAGE}}});
    run_once_loaded(port, "/product.html", R"JS(
return await window.__BRISCA_NATIVE__.notify({ title: 'Nobody shows this' })
  .then((value) => ({ value }), (error) => ({ error: String(error) }));
)JS");
  });
  // The daemon is restarted before the assertions run, so a failure cannot leave the session
  // without it.
  await_notification_daemon(true, true);
  ASSERT_EQ(result.exit_code, 0) << result.errors << testing::PrintToString(result.lines);
  // A missing "error" field gives an empty string, so the prefix check fails and shows the reply.
  auto error = reply_of(result).value("error", std::string());
  EXPECT_TRUE(
      error.starts_with("notification could not be shown: "
                        "GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: "))
      << error;
}

}  // namespace
