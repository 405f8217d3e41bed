#include "desktop_harness.h"

#include "platform/local_assets.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include <gtk/gtk.h>
#include <libsoup/soup.h>

#include "child_process.h"
#include "desktop_views.h"
#include "error_text.h"
#include "platform/backend.h"

namespace desktop {

namespace {

std::string server_port;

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

void record(std::string_view line) { brisca::test::report_line(line); }

void quit() { g_application_quit(g_application_get_default()); }

void after_ms(unsigned ms, std::function<void()> task) {
  g_timeout_add_once(
      ms,
      [](gpointer data) {
        std::unique_ptr<std::function<void()>> held(static_cast<std::function<void()>*>(data));
        (*held)();
      },
      new std::function<void()>(std::move(task)));
}

context::ShellContext program_context() {
  return context::application_context(context::embedded_start_page());
}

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
  platform::WindowSettings settings;
  settings.title = label;
  settings.label = std::move(label);
  settings.start_address = std::move(start_address);
  settings.inner_size = {640, 480};
  // The test servers' pages and the start page load in place; other hosts
  // (127.0.0.2 among them) are stopped before they are sent and judged.
  std::string asset_host(platform::local_asset_host());
  settings.in_place_targets = {
      .sites = {{"http", "127.0.0.1"},
                {"http", "localhost"},
                {"http", asset_host},
                {std::string(platform::LOCAL_ASSET_SCHEME),
                 std::string(platform::LOCAL_ASSET_SCHEME_HOST)}},
      .addresses = {"about:blank", "about:srcdoc"},
  };
  return settings;
}

WebKitWebView* web_view(std::string_view label) { return brisca::test::web_view_titled(label); }

void eval(std::string_view label, std::string body, std::function<void(std::string)> done) {
  brisca::test::run_page_script(label, body, std::move(done));
}

void reply_and_quit(std::string_view label, std::string body) {
  eval(label, std::move(body), [](std::string reply) {
    record("reply " + reply);
    quit();
  });
}

unsigned start_server(std::map<std::string, Reply> replies) {
  auto* server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(
      server, nullptr,
      [](SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
        const auto& table = *static_cast<std::map<std::string, Reply>*>(data);
        auto found = table.find(path);
        if (found == table.end()) {
          soup_server_message_set_status(message, 404, nullptr);
          return;
        }
        const auto& reply = found->second;
        soup_server_message_set_status(message, static_cast<guint>(reply.status), nullptr);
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
  if (!soup_server_listen_local(server, 0, SoupServerListenOptions{}, &failure)) {
    record("server failed: " + platform::gtk::take_error_text(failure));
    _exit(5);
  }
  GSList* uris = soup_server_get_uris(server);
  unsigned port = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  server_port = std::to_string(port);
  return port;
}

}  // namespace desktop
