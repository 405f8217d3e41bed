#include "desktop_harness.h"

#include "platform/local_assets.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <thread>

#include <gtk/gtk.h>
#include <libsoup/soup.h>

#include "error_text.h"
#include "gobject_ptr.h"
#include "platform/backend.h"

namespace desktop {

namespace {

int report_fd = -1;
std::string server_port;

std::string with_port(std::string text) {
  for (auto at = text.find("{PORT}"); at != std::string::npos; at = text.find("{PORT}", at)) {
    text.replace(at, 6, server_port);
  }
  return text;
}

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

ChildResult run_in_child(const std::function<void()>& body) {
  int report[2];
  int errors[2];
  if (pipe(report) != 0 || pipe(errors) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    close(errors[0]);
    dup2(errors[1], STDERR_FILENO);
    report_fd = report[1];
    // A child that hangs is ended by the parent's test timeout; this one is sooner.
    alarm(60);
    body();
    _exit(4);
  }
  close(report[1]);
  close(errors[1]);
  // Read standard error on its own thread so neither pipe can fill up.
  std::string error_text;
  std::thread error_reader([&] { error_text = read_all(errors[0]); });
  std::string report_text = read_all(report[0]);
  error_reader.join();
  close(report[0]);
  close(errors[0]);
  int status = 0;
  waitpid(child, &status, 0);

  ChildResult result;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::istringstream lines(report_text);
  for (std::string line; std::getline(lines, line);) result.lines.push_back(line);
  result.errors = std::move(error_text);
  return result;
}

void record(std::string_view line) {
  std::string text(line);
  text += '\n';
  [[maybe_unused]] auto written = write(report_fd, text.data(), text.size());
}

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

WebKitWebView* web_view(std::string_view label) {
  auto* app = GTK_APPLICATION(g_application_get_default());
  for (GList* it = gtk_application_get_windows(app); it; it = it->next) {
    auto* window = GTK_WINDOW(it->data);
    const char* title = gtk_window_get_title(window);
    if (title && label == title) return WEBKIT_WEB_VIEW(gtk_window_get_child(window));
  }
  return nullptr;
}

void eval(std::string_view label, std::string body, std::function<void(std::string)> done) {
  auto* view = web_view(label);
  if (!view) {
    done("error: no window " + std::string(label));
    return;
  }
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(std::string)>> done(
            static_cast<std::function<void(std::string)>*>(data));
        GError* failure = nullptr;
        auto value = platform::gtk::adopt(webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &failure));
        if (!value) {
          (*done)("error: " + platform::gtk::take_error_text(failure));
          return;
        }
        platform::gtk::GMemoryPtr<char> json(jsc_value_to_json(value.get(), 0));
        (*done)(json ? json.get() : "undefined");
      },
      new std::function<void(std::string)>(std::move(done)));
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
