/*
 * The child-side harness: it records report lines, polls conditions on the GLib main loop, watches
 * WebKit policy and create signals, serves fixed HTTP answers on loopback, and builds and runs the
 * backend application. All its state is kept in file-scope vectors that grow for the life of the
 * child process and are read through the counting functions. `when` and `when_page` never block:
 * each check that fails queues itself again after POLL_MS on the event loop until it holds or its
 * deadline passes. `with_port` depends on `start_server` having stored the port first.
 */
#include "desktop_harness.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <gtk/gtk.h>
#include <libsoup/soup.h>

#include "child_process.h"
#include "desktop_views.h"
#include "error_text.h"
#include "platform/backend.h"
#include "platform/log.h"
#include "test_windows.h"

namespace desktop {

namespace {

// Written by each start_server call, so "{PORT}" always means the port of the server started most
// recently.
std::string server_port;
std::vector<std::string> recorded_lines;
// Filled by the emission hooks and printed by give_up, so a timeout shows every request the web
// views made up to that point.
std::vector<std::string> seen_requests;
// Holds every path the server was asked for, including the ones answered with 404.
std::vector<std::string> served_paths;

std::size_t count_with(const std::vector<std::string>& lines, std::string_view prefix) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(),
                    [prefix](const std::string& line) { return line.starts_with(prefix); }));
}

// Flushes stderr explicitly because _exit skips stdio flushing, atexit handlers and destructors.
[[noreturn]] void give_up(const std::string& what) {
  std::fprintf(stderr, "gave up waiting for %s\n", what.c_str());
  for (const auto& request : seen_requests) std::fprintf(stderr, "  request %s\n", request.c_str());
  std::fflush(stderr);
  _exit(6);
}

constexpr unsigned POLL_MS = 50;

// Checks `ready` before the deadline, so a condition that holds on its last check still runs
// `then`. With the 20000 ms default this is at most about 400 checks.
void when_until(std::function<bool()> ready, std::string what, std::function<void()> then,
                std::chrono::steady_clock::time_point deadline) {
  if (ready()) return then();
  if (std::chrono::steady_clock::now() >= deadline) give_up(what);
  after_ms(POLL_MS, [ready = std::move(ready), what = std::move(what), then = std::move(then),
                     deadline]() mutable {
    when_until(std::move(ready), std::move(what), std::move(then), deadline);
  });
}

// Only the exact text "true" counts as ready; "false", other JSON and "error: ..." all lead to
// another check.
void when_page_until(std::string label, std::string body, std::string what,
                     std::function<void()> then, std::chrono::steady_clock::time_point deadline) {
  // A copy is needed because `label` is moved into the callback's capture in the same call, and
  // the order in which arguments are evaluated is unspecified.
  auto view_label = label;
  eval(view_label, body,
       [label = std::move(label), body, what = std::move(what), then = std::move(then),
        deadline](const std::string& result) mutable {
         if (result == "true") return then();
         if (std::chrono::steady_clock::now() >= deadline)
           give_up(what + " (last: " + result + ")");
         after_ms(POLL_MS, [label = std::move(label), body = std::move(body),
                            what = std::move(what), then = std::move(then), deadline]() mutable {
           when_page_until(std::move(label), std::move(body), std::move(what), std::move(then),
                           deadline);
         });
       });
}

// Drops the unnamed middle argument, so each line carries only the level word and the message.
struct LogRecorder final : platform::log::Sink {
  void write(platform::log::Level level, std::string_view, std::string_view message) override {
    record("log " + std::string(platform::log::level_word(level)) + " " + std::string(message));
  }
};

// Gives an empty string when either the request or its URI is null.
std::string request_uri(WebKitURIRequest* request) {
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

// Argument 0 is the web view, 1 is the decision and 2 is its type. Returning TRUE keeps the hook
// installed for later emissions.
gboolean on_decide_policy_emitted(GSignalInvocationHint*, guint count, const GValue* values,
                                  gpointer) {
  if (count < 3) return TRUE;
  auto* decision = static_cast<WebKitPolicyDecision*>(g_value_get_object(&values[1]));
  switch (static_cast<WebKitPolicyDecisionType>(g_value_get_enum(&values[2]))) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      bool new_window =
          g_value_get_enum(&values[2]) == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
      seen_requests.push_back((new_window ? "new-window " : "navigation ") +
                              request_uri(webkit_navigation_action_get_request(action)));
      break;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      seen_requests.push_back("response " + request_uri(webkit_response_policy_decision_get_request(
                                                WEBKIT_RESPONSE_POLICY_DECISION(decision))));
      break;
    default:
      break;
  }
  return TRUE;
}

// Argument 1 is the navigation action, which is passed as a boxed value.
gboolean on_create_emitted(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 2) return TRUE;
  auto* action = static_cast<WebKitNavigationAction*>(g_value_get_boxed(&values[1]));
  seen_requests.push_back("create " + request_uri(webkit_navigation_action_get_request(action)));
  return TRUE;
}

std::string with_port(std::string text) {
  for (auto at = text.find("{PORT}"); at != std::string::npos; at = text.find("{PORT}", at)) {
    text.replace(at, 6, server_port);
  }
  return text;
}

}  // namespace

ChildResult run_in_child(const std::function<void()>& body) {
  // A child that hangs is ended sooner than the test's own time limit.
  auto outcome = brisca::test::run_process({.body = body, .timeout = std::chrono::seconds(60)});
  return {outcome.exit_code, std::move(outcome.report), std::move(outcome.errors)};
}

// Keeps a local copy for recorded() and also sends the line to the parent.
void record(std::string_view line) {
  recorded_lines.emplace_back(line);
  brisca::test::report_line(line);
}

void quit() { g_application_quit(g_application_get_default()); }

// The task is copied to the heap for the C callback; the unique_ptr deletes it after its single
// run.
void after_ms(unsigned ms, std::function<void()> task) {
  g_timeout_add_once(
      ms,
      [](gpointer data) {
        std::unique_ptr<std::function<void()>> held(static_cast<std::function<void()>*>(data));
        (*held)();
      },
      new std::function<void()>(std::move(task)));
}

// The deadline is fixed once at this call; the rescheduled checks do not extend it.
void when(std::function<bool()> ready, std::string what, std::function<void()> then,
          unsigned timeout_ms) {
  when_until(std::move(ready), std::move(what), std::move(then),
             std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms));
}

void when_page(std::string_view label, std::string body, std::string what,
               std::function<void()> then, unsigned timeout_ms) {
  when_page_until(std::string(label), std::move(body), std::move(what), std::move(then),
                  std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms));
}

// A plain prefix match, so "reply " also matches "reply error: ...".
std::size_t recorded(std::string_view prefix) { return count_with(recorded_lines, prefix); }

void record_log() {
  platform::log::install(std::make_shared<LogRecorder>(), platform::log::Level::Info);
}

// Taking a reference to the class makes sure the web view type is initialized, so the signal
// lookups succeed.
void watch_requests() {
  // Emission hooks run before any handler, so each request is counted before
  // the program answers it; a check made later on the loop sees the answer.
  auto* web_view_class = g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
  g_signal_add_emission_hook(g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), 0,
                             on_decide_policy_emitted, nullptr, nullptr);
  g_signal_add_emission_hook(g_signal_lookup("create", WEBKIT_TYPE_WEB_VIEW), 0, on_create_emitted,
                             nullptr, nullptr);
  g_type_class_unref(web_view_class);
}

std::size_t requests(std::string_view kind, std::string_view ending) {
  return static_cast<std::size_t>(
      std::count_if(seen_requests.begin(), seen_requests.end(), [&](const std::string& request) {
        return request.starts_with(kind) && request.size() > kind.size() &&
               request[kind.size()] == ' ' && request.ends_with(ending);
      }));
}

context::ShellContext program_context() {
  return context::application_context(context::embedded_start_page());
}

// An empty handler is never installed, so the builder keeps whatever handling it has by default.
void run_app(platform::SetupHook setup, platform::CommandHandler handler,
             context::ShellContext context) {
  auto builder = platform::create_app_builder();
  builder->setup(std::move(setup));
  if (handler) builder->invoke_handler(std::move(handler));
  auto app = builder->build(std::move(context));
  if (!app) {
    record("build failed: " + app.error());
    _exit(3);
  }
  (*app)->run();
}

platform::WindowSettings window_settings(std::string label, std::string start_address) {
  // The test servers' pages load in place too; other hosts (127.0.0.2 among
  // them) are stopped before they are sent and judged.
  return brisca::test::window_settings(std::move(label), std::move(start_address),
                                       {{"http", "127.0.0.1"}, {"http", "localhost"}});
}

// Looks the view up by the label of its window.
WebKitWebView* web_view(std::string_view label) { return brisca::test::web_view_titled(label); }

void eval(std::string_view label, std::string body, std::function<void(std::string)> done) {
  brisca::test::run_page_script(label, body, std::move(done));
}

// Records whatever eval hands over, including "error: ..." texts, before quitting, so a failed
// script still produces exactly one reply line.
void reply_and_quit(std::string_view label, std::string body) {
  eval(label, std::move(body), [](std::string reply) {
    record("reply " + reply);
    quit();
  });
}

// Path lookup is exact; paths that are not in the table get a bare 404 with no body. The table is
// handed to the handler on the heap with no destroy function, so it stays valid for as long as the
// server runs.
unsigned start_server(std::map<std::string, Reply> replies) {
  auto* server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(
      server, nullptr,
      [](SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
        served_paths.emplace_back(path);
        const auto& table = *static_cast<std::map<std::string, Reply>*>(data);
        auto found = table.find(path);
        if (found == table.end()) {
          soup_server_message_set_status(message, 404, nullptr);
          return;
        }
        const auto& reply = found->second;
        soup_server_message_set_status(message, static_cast<guint>(reply.status), nullptr);
        // An empty location means no Location header is sent.
        if (!reply.location.empty()) {
          soup_message_headers_append(soup_server_message_get_response_headers(message), "Location",
                                      with_port(reply.location).c_str());
        }
        auto body = with_port(reply.body);
        soup_server_message_set_response(message, reply.content_type.c_str(), SOUP_MEMORY_COPY,
                                         body.data(), body.size());
      },
      new std::map<std::string, Reply>(std::move(replies)), nullptr);
  GError* failure = nullptr;
  // Port 0 lets the system choose a free loopback port; any failure ends the child with code 5.
  if (!soup_server_listen_local(server, 0, SoupServerListenOptions{}, &failure)) {
    record("server failed: " + platform::gtk::take_error_text(failure));
    _exit(5);
  }
  GSList* uris = soup_server_get_uris(server);
  // All the listening URIs share the chosen port, so the first one is enough.
  unsigned port = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  server_port = std::to_string(port);
  return port;
}

// Counts exact path matches only.
std::size_t served(std::string_view path) {
  return static_cast<std::size_t>(std::count(served_paths.begin(), served_paths.end(), path));
}

}  // namespace desktop
