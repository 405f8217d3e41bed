// The navigation filter's rules for the program's windows, run by WebKit
// itself: compiled into a store in a temporary folder, then tried on
// main-frame loads in a web view. A load the filter stops fails with WebKit's
// content-filter error before anything is sent; one it lets through goes on
// to the network, where a proxy that refuses every connection ends it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "brisca/build_config.h"
#include "navigation_filter.h"
#include "navigation_policy.h"
#include "url/url.h"

namespace {

struct Row {
  const char* address;  // "{PRODUCT}" stands for the product host
  bool passes;
};

// The product and the other in-place sites pass on any port and path;
// everything else is stopped, look-alikes first.
const Row ROWS[] = {
    {"https://{PRODUCT}/dashboard/carriers?view=find", true},
    {"https://{PRODUCT}:8443/", true},
    {"https://auth.briscatms.com/login?next=%2F", true},
    {"https://checkout.stripe.com/c/pay#card", true},
    {"http://{PRODUCT}/", false},
    {"https://elsewhere.example/", false},
    // An in-place site in another site's path or query.
    {"https://elsewhere.example/https://{PRODUCT}/", false},
    {"https://elsewhere.example/?next=https://auth.briscatms.com/", false},
    // A dot of the host taken for any character.
    {"https://authXbriscatms.com/", false},
    {"https://auth.briscatmsXcom/", false},
    // The host not followed by a port and the path.
    {"https://auth.briscatms.com.elsewhere.example/", false},
    {"https://auth.briscatms.com:secret@elsewhere.example/", false},
};

std::string with_product(std::string address) {
  auto product = url::Url::parse(std::string(brisca::build::SHELL_ORIGIN));
  const std::string placeholder = "{PRODUCT}";
  if (auto at = address.find(placeholder); at != std::string::npos) {
    address.replace(at, placeholder.size(), std::string(product->host().value_or("")));
  }
  return address;
}

// Turns the loop until `done` holds; false when it did not within 20 s.
bool turn_until(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  guint tick = g_timeout_add(
      50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(tick);
  return done();
}

// A loopback port bound but never listening: every connection is refused.
struct RefusingPort {
  RefusingPort() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port = ntohs(address.sin_port);
    }
  }
  ~RefusingPort() { close(fd); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  unsigned port = 0;
};

struct Compiled {
  WebKitUserContentFilter* filter = nullptr;
  std::string error;
  bool done = false;
};

struct Load {
  GError* error = nullptr;
  bool done = false;
};

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
  auto& load = *static_cast<Load*>(data);
  load.error = g_error_copy(error);
  load.done = true;
  return TRUE;  // no error page
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<Load*>(data)->done = true;
}

TEST(NavigationFilter, StopsEveryMainFrameDocumentOutsideTheInPlaceSites) {
  gtk_init();
  std::unique_ptr<gchar, decltype(&g_free)> folder(g_dir_make_tmp("filter-XXXXXX", nullptr),
                                                   g_free);
  ASSERT_TRUE(folder);
  auto* store = webkit_user_content_filter_store_new(folder.get());
  auto rules = platform::gtk::navigation_filter_rules(brisca::windows::in_place_targets());
  auto* bytes = g_bytes_new(rules.data(), rules.size());
  Compiled compiled;
  webkit_user_content_filter_store_save(
      store, "table", bytes, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto& compiled = *static_cast<Compiled*>(data);
        GError* error = nullptr;
        compiled.filter = webkit_user_content_filter_store_save_finish(
            WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
        if (error) compiled.error = error->message;
        g_clear_error(&error);
        compiled.done = true;
      },
      &compiled);
  ASSERT_TRUE(turn_until([&] { return compiled.done; })) << "the compile";
  ASSERT_NE(compiled.filter, nullptr) << compiled.error << "\n" << rules;

  RefusingPort refusing;
  ASSERT_NE(refusing.port, 0u);
  auto proxy_address = "http://127.0.0.1:" + std::to_string(refusing.port);
  auto* proxy = webkit_network_proxy_settings_new(proxy_address.c_str(), nullptr);
  auto* session = webkit_network_session_new_ephemeral();
  webkit_network_session_set_proxy_settings(session, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
  auto* manager = webkit_user_content_manager_new();
  webkit_user_content_manager_add_filter(manager, compiled.filter);
  auto* view = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "network-session", session, "user-content-manager", manager, nullptr)));
  Load load;
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), &load);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &load);

  for (const auto& row : ROWS) {
    auto address = with_product(row.address);
    load = {};
    webkit_web_view_load_uri(view, address.c_str());
    ASSERT_TRUE(turn_until([&] { return load.done; })) << "the load of " << address;
    bool stopped = platform::gtk::stopped_by_navigation_filter(load.error);
    EXPECT_EQ(!stopped, row.passes)
        << address << (load.error ? std::string(" failed: ") + load.error->message : " loaded");
    g_clear_error(&load.error);
  }

  g_object_unref(view);
  g_object_unref(manager);
  g_object_unref(session);
  webkit_network_proxy_settings_free(proxy);
  webkit_user_content_filter_unref(compiled.filter);
  g_bytes_unref(bytes);
  g_object_unref(store);
  std::filesystem::remove_all(folder.get());
}

}  // namespace
