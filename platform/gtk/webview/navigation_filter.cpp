#include "navigation_filter.h"

#include <cctype>
#include <memory>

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

struct NavigationFilters::Pending {
  NavigationFilters* filters;
  std::string identifier;
  std::string rules;
};

NavigationFilters::NavigationFilters(const std::filesystem::path& folder)
    : store_(adopt(webkit_user_content_filter_store_new(folder.c_str()))) {}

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
  auto* pending = new Pending{this, identifier, std::move(rules)};
  webkit_user_content_filter_store_load(store_.get(), pending->identifier.c_str(), nullptr,
                                        on_loaded, pending);
}

// Not stored yet, or stored by another WebKit: compile and store it.
void NavigationFilters::on_loaded(GObject* store, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  auto* filter = webkit_user_content_filter_store_load_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(store), result, nullptr);
  if (filter) {
    auto owned = adopt(filter);
    pending->filters->finish(pending->identifier, owned.get());
    return;
  }
  auto bytes = adopt(g_bytes_new(pending->rules.data(), pending->rules.size()));
  auto* next = pending.release();
  webkit_user_content_filter_store_save(WEBKIT_USER_CONTENT_FILTER_STORE(store),
                                        next->identifier.c_str(), bytes.get(), nullptr, on_saved,
                                        next);
}

void NavigationFilters::on_saved(GObject* store, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  auto filter = adopt(webkit_user_content_filter_store_save_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error));
  if (!filter) {
    log::warn(LOG_TARGET, "could not make the navigation filter: {}", take_error_text(error));
  }
  pending->filters->finish(pending->identifier, filter.get());
}

void NavigationFilters::finish(const std::string& identifier, WebKitUserContentFilter* filter) {
  if (filter) made_.insert_or_assign(identifier, retain(filter));
  auto waiting = std::move(waiting_[identifier]);
  waiting_.erase(identifier);
  for (auto& ready : waiting) ready(filter);
}

}  // namespace platform::gtk
