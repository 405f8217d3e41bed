/*
 * Decides what a route window does with each URL it is about to load. decide_navigation first
 * repairs a doubled redirect on the product origin. It then classifies the URL and starts that
 * decision's effect: a throttled hand-off to the system handler, a spawned task that shows the
 * sign-in help page, or a warning. on_new_window_request reuses the same decision, and
 * in_place_targets lists the allowed sites so the web view can let them through without asking.
 */
#include "navigation_policy.h"

#include <algorithm>

#include "config.h"
#include "navigation.h"
#include "platform/local_assets.h"
#include "platform/log.h"
#include "platform/services.h"
#include "windows.h"

namespace brisca::windows {

namespace log = platform::log;

namespace {

// The constant never changes during a run; parse it once.
const url::Url& product_origin() {
  // A function-local static is initialised once, on the first call, even when several callers
  // arrive at the same time.
  static const url::Url origin = shell_origin();
  return origin;
}

bool is_one_of(std::string_view host, const auto& hosts) {
  return std::ranges::find(hosts, host) != hosts.end();
}

// Some servers send a location whose path arrives doubled, joined by ",%20".
std::optional<url::Url> repaired_redirect(const url::Url& url) {
  const auto& origin = product_origin();
  if (url.scheme() != "https" || url.host() != origin.host()) return std::nullopt;
  std::string_view path = url.path();
  auto at = path.find(REDIRECT_SEPARATOR);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view before = path.substr(0, at);
  std::string_view after = path.substr(at + REDIRECT_SEPARATOR.size());
  // Example: "/dashboard,%20/dashboard" splits at the first separator into two equal halves and is
  // repaired to "/dashboard". "/a,%20/b" and ",%20/a" are left as they are.
  if (before.empty() || before.front() != '/' || before != after) return std::nullopt;
  url::Url repaired = url;
  repaired.set_pathname(before);
  return repaired;
}

NavigationDecision classify(const url::Url& url) {
  // The checks run in order: local assets and the two about: documents pass first, then the
  // http(s) rules apply, then the mail and phone schemes; any other scheme is denied.
  if (platform::is_local_asset_url(url)) return Allow{};
  if (url.href() == "about:blank" || url.href() == "about:srcdoc") return Allow{};
  std::string_view scheme = url.scheme();
  if (scheme == "http" || scheme == "https") {
    auto host = url.host();
    if (!host) return Deny{};
    bool https = scheme == "https";
    if (https && is_one_of(*host, IN_APP_HOSTS)) return Allow{};
    const auto& origin = product_origin();
    // Scheme and host must both match, so an http URL passes here only when the product origin
    // itself is http.
    if (scheme == origin.scheme() && host == origin.host()) return Allow{};
    // Sign-in hosts are recognised only over https; an http URL to one of them falls through to
    // External.
    if (https && is_browser_only_sign_in(*host, url.path())) return BrowserOnlySignIn{};
    return External{url};
  }
  if (scheme == "mailto" || scheme == "tel") return External{url};
  return Deny{};
}

void hand_off(platform::App& app, const url::Url& url) {
  auto& throttle = app.state<navigation::ExternalOpenThrottle>();
  // One throttle serves every window of the app, so when two windows open links within
  // min_interval of each other, the second open is dropped.
  if (!throttle.allow(app.clock().now())) {
    auto host = url.host();
    // Some("host") / None: the log line is fixed in this form.
    log::warn(LOG_TARGET, "dropped a rapid external open for host {}",
              host ? fmt::format("Some(\"{}\")", *host) : std::string("None"));
    return;
  }
  if (auto opened = app.state<platform::Opener>().open_url(url.href()); !opened) {
    log::warn(LOG_TARGET, "could not open an external link: {}", opened.error());
  }
}

}  // namespace

std::string_view decision_name(const NavigationDecision& decision) {
  static constexpr std::array<std::string_view, 4> NAMES{"allow", "external",
                                                         "browser-only-sign-in", "deny"};
  // The array is indexed by the variant's index, so its order must stay that of the
  // NavigationDecision alternatives.
  return NAMES[decision.index()];
}

bool is_browser_only_sign_in(std::string_view host, std::string_view path) {
  // Only the code host is matched by path: "/login/oauth/authorize" counts, "/settings" does not.
  if (host == CODE_HOST) return path.starts_with("/login");
  return is_one_of(host, BROWSER_ONLY_SIGN_IN_HOSTS);
}

platform::InPlaceTargets in_place_targets() {
  const auto& origin = product_origin();
  std::string asset_host(platform::local_asset_host());
  platform::InPlaceTargets targets{
      .sites = {{"http", asset_host},
                {"https", asset_host},
                {std::string(platform::LOCAL_ASSET_SCHEME),
                 std::string(platform::LOCAL_ASSET_SCHEME_HOST)}},
      .addresses = {"about:blank", "about:srcdoc"},
  };
  for (auto host : IN_APP_HOSTS) targets.sites.push_back({"https", std::string(host)});
  platform::InPlaceTargets::Site product{std::string(origin.scheme()),
                                         std::string(origin.host().value_or(""))};
  // The product origin is skipped when its exact scheme and host are already listed, so no site
  // appears twice.
  if (std::ranges::find(targets.sites, product) == targets.sites.end()) {
    targets.sites.push_back(std::move(product));
  }
  return targets;
}

bool decide_navigation(platform::App& app, std::string_view label, const url::Url& url) {
  if (auto repaired = repaired_redirect(url)) {
    log::debug(LOG_TARGET, "repaired a doubled redirect location");
    // The faulty location itself is refused; the repaired one loads from a spawned task after this
    // handler returns.
    navigate_later(app, label, std::move(*repaired));
    return false;
  }
  auto decision = classify(url);
  log::debug(LOG_TARGET, "navigation {}://{} -> {}", url.scheme(), url.host().value_or(""),
             decision_name(decision));
  if (std::holds_alternative<Allow>(decision)) return true;
  if (auto* external = std::get_if<External>(&decision)) {
    hand_off(app, external->url);
  } else if (std::holds_alternative<BrowserOnlySignIn>(decision)) {
    // The label is copied into the task because the caller's view may not outlive this call.
    app.spawn([app = &app, label = std::string(label)] { show_sign_in_help_task(*app, label); });
  } else {
    log::warn(LOG_TARGET, "blocked navigation with scheme {}", url.scheme());
  }
  return false;
}

platform::NewWindowResponse on_new_window_request(platform::App& app, std::string_view label,
                                                  url::Url url,
                                                  const platform::NewWindowFeatures&) {
  // An allowed target loads in the requesting window; a refused one already had its effect started
  // inside decide_navigation.
  if (decide_navigation(app, label, url)) {
    if (auto window = app.get_window(label)) {
      if (auto loaded = window->webview().navigate(url); !loaded) {
        log::warn(LOG_TARGET, "could not open a new-window request in place: {}", loaded.error());
      }
    }
  }
  return platform::NewWindowResponse::Deny;
}

void show_sign_in_help_task(platform::App& app, const std::string& label) {
  auto window = app.get_window(label);
  // The window may have closed before the task ran, and then there is nothing to show.
  if (!window) return;
  if (auto loaded = window->webview().navigate(local_page_url("reason", "browser-sign-in"));
      !loaded) {
    log::warn(LOG_TARGET, "could not show the sign-in help page: {}", loaded.error());
  }
}

}  // namespace brisca::windows
