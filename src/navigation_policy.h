// What a route window does with a navigation or a new-window request: load
// it, hand it to the system's default handler, show the sign-in help page, or
// refuse it.
#pragma once

#include <array>
#include <string_view>
#include <variant>

#include <brisca/build_config.h>

#include "platform/app.h"
#include "url/url.h"

namespace brisca::windows {

namespace detail {
constexpr std::string_view host_of(std::string_view origin) {
  return origin.substr(origin.find("://") + 3);
}
}  // namespace detail

// Hosts whose https pages load inside the windows: the product itself, its
// own sign-in and account pages, the payment provider's checkout and billing
// pages, and the bot-challenge frames.
inline constexpr std::array<std::string_view, 6> IN_APP_HOSTS{
    detail::host_of(build::SHELL_ORIGIN),
    "auth.briscatms.com",
    "accounts.briscatms.com",
    "checkout.stripe.com",
    "billing.stripe.com",
    "challenges.cloudflare.com",
};
// Identity providers that refuse sign-in inside an embedded web view: Google,
// Apple, Microsoft.
inline constexpr std::array<std::string_view, 3> BROWSER_ONLY_SIGN_IN_HOSTS{
    "accounts.google.com", "appleid.apple.com", "login.microsoftonline.com"};
// A code-hosting site whose sign-in pages live under "/login".
inline constexpr std::string_view CODE_HOST = "github.com";
inline constexpr std::string_view REDIRECT_SEPARATOR = ",%20";

struct Allow {};
struct External {
  url::Url url;
};
struct BrowserOnlySignIn {};
struct Deny {};
using NavigationDecision = std::variant<Allow, External, BrowserOnlySignIn, Deny>;
std::string_view decision_name(const NavigationDecision& decision);

bool is_browser_only_sign_in(std::string_view host, std::string_view path);

// The targets that decide_navigation allows, for the web view to let through
// before it asks: a doubled redirect location on the product origin is among
// them and is repaired once its response arrives.
platform::InPlaceTargets in_place_targets();

// true: the window may load `url` now. false: it must not; the decision's
// effect (a repair, a hand-off, the sign-in help page) is already under way.
bool decide_navigation(platform::App& app, std::string_view label, const url::Url& url);

// A new window never opens: an allowed target loads in the requesting window.
platform::NewWindowResponse on_new_window_request(platform::App& app, std::string_view label,
                                                  url::Url url,
                                                  const platform::NewWindowFeatures& features);

void show_sign_in_help_task(platform::App& app, const std::string& label);

}  // namespace brisca::windows
