// The page-command round trip: a product page awaiting `info()` through the
// bridge in the shell's real web view, beside a bare WebKitGTK script-message
// round trip, measured in the same run. Three more modes split the cost:
// a bare handler behind the channel's own page scripts (the relay's share),
// the shell's channel with a constant handler (the dispatch's share) and the
// command object without the bridge (the handler's share). The modes take
// turns in every round; the medians are printed with the ratio. Last in each
// round, one shell page times bare messages and bridge calls in alternate
// blocks, which a busy machine disturbs least. Asserts nothing. Run inside
// scripts/with-desktop.sh.
//   brisca-bridge-roundtrip [CALLS] [ROUNDS]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include "bridge.h"
#include "command_channel_scripts.h"
#include "context/shell_context.h"
#include "lib.h"
#include "navigation.h"
#include "notify.h"
#include "platform/backend.h"
#include "url/label_pattern.h"
#include "url/url_pattern.h"
#include "windows.h"

namespace {

int calls = 2000;
int report_fd = -1;
// What the shell's page awaits: through the bridge, or the command object itself.
const char* shell_call = "window.__BRISCA_NATIVE__.info()";
// The shell answers every command with INFO_REPLY instead of running it.
bool constant_handler = false;
// The shell's page also gets the bare handler and times both in turns.
bool paired = false;

constexpr const char* INFO_REPLY =
    R"({"shell":"gtk","bridgeVersion":1,"appVersion":"0.1.2","platform":"windows"})";

// The page loop: `call()` awaited `calls` times after a warm-up; the result
// is microseconds per call.
std::string loop_script(const char* call) {
  return std::string("const call = () => ") + call + ";\n" +
         "for (let i = 0; i < 100; i++) await call();\n"
         "const start = performance.now();\n"
         "for (let i = 0; i < " +
         std::to_string(calls) +
         "; i++) await call();\n"
         "return (performance.now() - start) * 1000 / " +
         std::to_string(calls) + ";\n";
}

// Bare messages and bridge calls in alternate blocks in one page, so both
// meet the same load; the result is the median of the blocks' ratios. A
// block is long enough for the coarse clock of the page.
std::string paired_script() {
  const int blocks = 20;
  return "const bare = () => window.webkit.messageHandlers.bare.postMessage({});\n"
         "const bridge = () => window.__BRISCA_NATIVE__.info();\n"
         "for (let i = 0; i < 100; i++) { await bare(); await bridge(); }\n"
         "const block = async (call) => { const start = performance.now();\n"
         "  for (let i = 0; i < " +
         std::to_string(std::max(10, calls / blocks)) +
         "; i++) await call();\n"
         "  return performance.now() - start; };\n"
         "const ratios = [];\n"
         "for (let b = 0; b < " +
         std::to_string(blocks) +
         "; b++) {\n"
         "  // Each goes first in every other pair.\n"
         "  const first = b % 2 ? await block(bridge) : await block(bare);\n"
         "  const second = b % 2 ? await block(bare) : await block(bridge);\n"
         "  ratios.push(b % 2 ? first / second : second / first);\n"
         "}\n"
         "ratios.sort((a, b) => a - b);\n"
         "return ratios[ratios.length >> 1];\n";
}

void report_and_quit(WebKitWebView* view, const std::string& script) {
  webkit_web_view_call_async_javascript_function(
      view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, nullptr);
        std::string text = value ? std::to_string(jsc_value_to_double(value)) + "\n" : "failed\n";
        [[maybe_unused]] auto written = write(report_fd, text.data(), text.size());
        g_application_quit(g_application_get_default());
      },
      nullptr);
}

// --- bare: a script message handler with reply in the page's own world ---

gboolean bare_reply(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer) {
  JSCValue* value = jsc_value_new_from_json(jsc_value_get_context(message), INFO_REPLY);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

void bare_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  report_and_quit(view, loop_script("window.webkit.messageHandlers.bare.postMessage({})"));
}

void open_bare_window(GtkApplication* app, WebKitUserContentManager* manager, GCallback loaded) {
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
  g_signal_connect(view, "load-changed", loaded, nullptr);
  webkit_web_view_load_html(view, "<!doctype html><title>bare</title>", "http://127.0.0.1/");
  gtk_window_present(GTK_WINDOW(window));
}

void bare_activate(GtkApplication* app, gpointer) {
  auto* manager = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bare", nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::bare", G_CALLBACK(bare_reply),
                   nullptr);
  open_bare_window(app, manager, G_CALLBACK(bare_loaded));
}

void run_gtk(GCallback activate) {
  GtkApplication* app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", activate, nullptr);
  char name[] = "bare";
  char* argv[] = {name, nullptr};
  _exit(g_application_run(G_APPLICATION(app), 1, argv));
}

void run_bare() { run_gtk(G_CALLBACK(bare_activate)); }

// --- relay: the channel's page scripts in front of a bare handler ---

// The page's calls come one at a time and their ids count up from 1, so
// the handler needs to read nothing to answer the right one.
gboolean relay_reply(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                     gpointer) {
  static long next_id = 1;
  std::string envelope =
      "{\"id\":" + std::to_string(next_id++) + ",\"ok\":true,\"value\":" + INFO_REPLY + "}";
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), envelope.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

void relay_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  std::string call =
      "window." + std::string(platform::PAGE_COMMAND_OBJECT) + ".invoke('native_info')";
  report_and_quit(view, loop_script(call.c_str()));
}

void relay_activate(GtkApplication* app, gpointer) {
  using namespace platform::gtk;
  auto* manager = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, COMMAND_HANDLER,
                                                                         COMMAND_WORLD);
  std::string signal = std::string("script-message-with-reply-received::") + COMMAND_HANDLER;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(relay_reply), nullptr);
  for (auto [source, world] :
       {std::pair{relay_script(), COMMAND_WORLD},
        std::pair{page_object_script(), static_cast<const char*>(nullptr)}}) {
    auto* script =
        world
            ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
  open_bare_window(app, manager, G_CALLBACK(relay_loaded));
}

void run_relay() { run_gtk(G_CALLBACK(relay_activate)); }

// --- shell: the program's command handler and bridge on a product stand-in ---

unsigned serve_product_page() {
  auto* server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(
      server, nullptr,
      [](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
        static const char page[] = "<!doctype html><title>product</title>";
        soup_server_message_set_status(message, 200, nullptr);
        soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, page,
                                         sizeof page - 1);
      },
      nullptr, nullptr);
  soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
  GSList* uris = soup_server_get_uris(server);
  unsigned port = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return port;
}

// The program's access table, with the two commands also granted to the stand-in.
context::ShellContext granting_loopback() {
  auto context = context::application_context(context::embedded_start_page());
  url::UrlPatternInit init;
  init.protocol = "http";
  init.hostname = "127.0.0.1";
  init.pathname = "*";
  for (const char* command : {"native_info", "native_notify"}) {
    context.access_table.allowed_commands[command].push_back(
        {context::RemotePage{"http://127.0.0.1:*/*", *url::UrlPattern::parse(init)},
         {*url::LabelPattern::compile("main")},
         {},
         std::nullopt});
  }
  return context;
}

void run_shell() {
  unsigned port = serve_product_page();
  auto builder = platform::create_app_builder();
  builder->manage<brisca::notify::NotifyLimiter>();
  builder->manage<brisca::navigation::ExternalOpenThrottle>();
  builder->manage<brisca::windows::PendingRoutes>();
  if (constant_handler) {
    builder->invoke_handler([](platform::Invoke& invoke) {
      invoke.resolver->resolve(INFO_REPLY);
      return true;
    });
  } else {
    builder->invoke_handler(brisca::handle_native_command);
  }
  builder->setup([port](platform::App& app) -> platform::Status {
    std::string origin = "http://127.0.0.1:" + std::to_string(port);
    platform::WindowSettings settings;
    settings.label = "main";
    settings.title = "main";
    settings.start_address = origin + "/";
    // The stand-in product page loads in place; the window stops any other.
    settings.in_place_targets.sites = {{"http", "127.0.0.1"}};
    settings.main_frame_init_scripts = {
        brisca::bridge::bridge_script_for(*url::Url::parse(origin))};
    settings.on_page_load = [](platform::Window&, const url::Url&, platform::PageLoadEvent event) {
      if (event != platform::PageLoadEvent::Finished) return;
      auto* app = GTK_APPLICATION(g_application_get_default());
      auto* window = GTK_WINDOW(gtk_application_get_windows(app)->data);
      report_and_quit(WEBKIT_WEB_VIEW(gtk_window_get_child(window)),
                      paired ? paired_script() : loop_script(shell_call));
    };
    auto created = app.create_window(std::move(settings));
    if (!created) return platform::error(created.error());
    if (paired) {
      auto* gtk_app = GTK_APPLICATION(g_application_get_default());
      auto* view = WEBKIT_WEB_VIEW(
          gtk_window_get_child(GTK_WINDOW(gtk_application_get_windows(gtk_app)->data)));
      auto* manager = webkit_web_view_get_user_content_manager(view);
      webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bare",
                                                                             nullptr);
      g_signal_connect(manager, "script-message-with-reply-received::bare", G_CALLBACK(bare_reply),
                       nullptr);
    }
    return {};
  });
  auto app = builder->build(granting_loopback());
  if (!app) _exit(3);
  (*app)->run();
}

// Runs one mode in a child process; its microseconds per call.
double measure(void (*mode)()) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  std::fflush(stdout);  // or the child would print it again
  pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    report_fd = pipe_fds[1];
    mode();
    _exit(4);
  }
  close(pipe_fds[1]);
  std::string text;
  char buffer[128];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text.empty() || text == "failed\n" ? -1 : std::atof(text.c_str());
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) calls = std::max(1, std::atoi(argv[1]));
  int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  struct Mode {
    const char* name;
    void (*run)();
    const char* call;
    bool constant;
    std::vector<double> times;
  };
  std::vector<Mode> modes{
      {"bare WebKitGTK script message  ", run_bare, nullptr, false, {}},
      {"channel scripts, bare handler  ", run_relay, nullptr, false, {}},
      {"shell channel, constant handler",
       run_shell,
       "window.__BRISCA_IPC__.invoke('native_info')",
       true,
       {}},
      {"command object -> native_info  ",
       run_shell,
       "window.__BRISCA_IPC__.invoke('native_info')",
       false,
       {}},
      {"bridge info() -> native_info   ", run_shell, "window.__BRISCA_NATIVE__.info()", false, {}},
  };
  std::vector<double> paired_ratios;
  for (int i = 0; i < rounds; ++i) {
    std::printf("round %d:", i + 1);
    for (auto& mode : modes) {
      if (mode.call) shell_call = mode.call;
      constant_handler = mode.constant;
      mode.times.push_back(measure(mode.run));
      std::printf(" %.1f", mode.times.back());
    }
    paired = true;
    paired_ratios.push_back(measure(run_shell));
    paired = false;
    std::printf(" us/call; paired in one page: %.2f\n", paired_ratios.back());
  }
  std::printf("page-command round trip, median of %d rounds of %d calls:\n", rounds, calls);
  for (const auto& mode : modes) {
    double m = median(mode.times);
    std::printf("  %s %8.1f us/call (%.0f calls/s)\n", mode.name, m, 1e6 / m);
  }
  // Each round's own ratio: its modes ran close together, under one load.
  std::vector<double> ratios;
  for (int i = 0; i < rounds; ++i) ratios.push_back(modes.back().times[i] / modes.front().times[i]);
  std::printf(
      "  ratio bridge / bare            %8.2f (median of the rounds' ratios; goal: at most 1.20)\n",
      median(ratios));
  std::printf("  ratio paired in one page       %8.2f (median of the rounds' medians)\n",
              median(paired_ratios));
  return 0;
}
