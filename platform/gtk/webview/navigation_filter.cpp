#include "navigation_filter.h"

#include <cctype>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "error_text.h"
#include "platform/log.h"

namespace platform::gtk {

namespace {

constexpr std::string_view LOG_TARGET = "brisca_platform::gtk";
// WebKit's code for a load blocked by a content filter; its header names no constant.
constexpr int BLOCKED_BY_CONTENT_FILTER = 104;

// Content-blocker expressions know no escapes beyond a backslash before a
// special character.
std::string literal(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') out += '\\';
    out += c;
  }
  return out;
}

nlohmann::json top_frame_documents(std::string filter) {
  return {{"url-filter", std::move(filter)},
          {"resource-type", {"document"}},
          {"load-context", {"top-frame"}}};
}

// The one warning of a window left without a filter.
void warn_no_filter(const std::string& failure, const std::string& private_failure) {
  log::warn(LOG_TARGET,
            "could not make the navigation filter ({}; in a private temporary folder: {}); "
            "navigations outside the window's in-place targets are judged before they are sent",
            failure, private_failure);
}

}  // namespace

bool stopped_by_navigation_filter(const GError* error) {
  return g_error_matches(error, WEBKIT_POLICY_ERROR, BLOCKED_BY_CONTENT_FILTER);
}

std::string navigation_filter_rules(const InPlaceTargets& targets) {
  auto rules = nlohmann::json::array();
  rules.push_back({{"trigger", top_frame_documents(".*")}, {"action", {{"type", "block"}}}});
  auto let_through = [&rules](std::string filter) {
    rules.push_back({{"trigger", top_frame_documents(std::move(filter))},
                     {"action", {{"type", "ignore-previous-rules"}}}});
  };
  // The expressions have no alternation: one rule per target. A port may
  // follow the host, and the path must: "host:secret@elsewhere" is another host.
  for (const auto& site : targets.sites) {
    let_through("^" + literal(site.scheme) + "://" + literal(site.host) + "(:[0-9]+)?/");
  }
  for (const auto& address : targets.addresses) let_through("^" + literal(address) + "$");
  return rules.dump();
}

// What a compile needs until it ends. `filters` is used only while the
// cancellable, cancelled when they go, is not.
struct NavigationFilters::Pending {
  NavigationFilters* filters;
  GObjectPtr<GCancellable> cancellable;
  std::string identifier;
  std::string rules;
  // Once the filters' folder failed: why, and the private folder tried instead.
  std::string failure;
  GObjectPtr<WebKitUserContentFilterStore> private_store;
  std::filesystem::path private_folder;

  Pending(NavigationFilters* filters, std::string identifier, std::string rules)
      : filters(filters),
        cancellable(retain(filters->cancellable_.get())),
        identifier(std::move(identifier)),
        rules(std::move(rules)) {}
  // A made filter no longer needs its file: WebKit keeps it open.
  ~Pending() {
    std::error_code ignored;
    if (!private_folder.empty()) std::filesystem::remove_all(private_folder, ignored);
  }
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;

  bool cancelled() const { return g_cancellable_is_cancelled(cancellable.get()); }

  // Compiles the rules into the store; `done` takes the compile over.
  static void save(std::unique_ptr<Pending> pending, WebKitUserContentFilterStore* store,
                   GAsyncReadyCallback done) {
    auto bytes = adopt(g_bytes_new(pending->rules.data(), pending->rules.size()));
    auto* held = pending.release();
    webkit_user_content_filter_store_save(store, held->identifier.c_str(), bytes.get(),
                                          held->cancellable.get(), done, held);
  }

  // How a compile ended: the filter, or none and why. Nothing once the
  // filters are gone.
  struct Saved {
    GObjectPtr<WebKitUserContentFilter> filter;
    std::string error;
  };
  std::optional<Saved> saved(GObject* store, GAsyncResult* result) const {
    GError* error = nullptr;
    Saved saved{adopt(webkit_user_content_filter_store_save_finish(
                    WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error)),
                {}};
    if (saved.filter) {
      g_clear_error(&error);
    } else {
      saved.error = take_error_text(error);
    }
    if (cancelled()) return std::nullopt;
    return saved;
  }
};

NavigationFilters::NavigationFilters(const std::filesystem::path& folder)
    : store_(adopt(webkit_user_content_filter_store_new(folder.c_str()))),
      cancellable_(adopt(g_cancellable_new())) {}

NavigationFilters::~NavigationFilters() { g_cancellable_cancel(cancellable_.get()); }

void NavigationFilters::get(const InPlaceTargets& targets, Ready ready) {
  auto rules = navigation_filter_rules(targets);
  std::unique_ptr<gchar, GFreeDeleter> digest(
      g_compute_checksum_for_string(G_CHECKSUM_SHA256, rules.c_str(), -1));
  std::string identifier = "navigation-" + std::string(digest.get());
  if (auto made = made_.find(identifier); made != made_.end()) {
    ready(made->second.get());
    return;
  }
  auto& waiting = waiting_[identifier];
  waiting.push_back(std::move(ready));
  if (waiting.size() > 1) return;
  auto* pending = new Pending(this, identifier, std::move(rules));
  webkit_user_content_filter_store_load(store_.get(), pending->identifier.c_str(),
                                        pending->cancellable.get(), on_loaded, pending);
}

// Not stored yet, or stored by another WebKit: compile and store it.
void NavigationFilters::on_loaded(GObject* store, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  auto filter = adopt(webkit_user_content_filter_store_load_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(store), result, nullptr));
  if (pending->cancelled()) return;
  if (filter) {
    pending->filters->finish(pending->identifier, filter.get());
    return;
  }
  Pending::save(std::move(pending), WEBKIT_USER_CONTENT_FILTER_STORE(store), on_saved);
}

// The folder cannot hold it (a file in its place, a full disk, a read-only
// home): make it in a private temporary folder instead.
void NavigationFilters::on_saved(GObject* store, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  auto saved = pending->saved(store, result);
  if (!saved) return;
  if (saved->filter) {
    pending->filters->finish(pending->identifier, saved->filter.get());
    return;
  }
  pending->failure = std::move(saved->error);
  GError* folder_error = nullptr;
  std::unique_ptr<gchar, GFreeDeleter> folder(
      g_dir_make_tmp("brisca-navigation-filter-XXXXXX", &folder_error));
  if (!folder) {
    warn_no_filter(pending->failure, take_error_text(folder_error));
    pending->filters->finish(pending->identifier, nullptr);
    return;
  }
  pending->private_folder = folder.get();
  pending->private_store = adopt(webkit_user_content_filter_store_new(folder.get()));
  auto* private_store = pending->private_store.get();
  Pending::save(std::move(pending), private_store, on_saved_privately);
}

void NavigationFilters::on_saved_privately(GObject* store, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  auto saved = pending->saved(store, result);
  if (!saved) return;
  if (saved->filter) {
    log::warn(LOG_TARGET,
              "could not keep the navigation filter with the web view's cache ({}); made it in "
              "a private temporary folder",
              pending->failure);
  } else {
    warn_no_filter(pending->failure, saved->error);
  }
  pending->filters->finish(pending->identifier, saved->filter.get());
}

void NavigationFilters::finish(const std::string& identifier, WebKitUserContentFilter* filter) {
  if (filter) made_.insert_or_assign(identifier, retain(filter));
  auto waiting = std::move(waiting_[identifier]);
  waiting_.erase(identifier);
  for (auto& ready : waiting) ready(filter);
}

}  // namespace platform::gtk
