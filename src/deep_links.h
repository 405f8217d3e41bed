// What the shell does with links of its own scheme: the listener for links
// that arrive at run time, the forwarding of transport-management links to
// the browser, and the launch links read at start.
#pragma once

#include <optional>
#include <string_view>

#include "links.h"
#include "platform/app.h"

namespace brisca::links {

// Hands a transport-management link to the default browser, under the
// shared external-open throttle; every refusal is a warning line.
void forward_tms_link(platform::App& app, std::string_view link);

// The listener of the deep-link service's new-link announcement.
void on_deep_link_urls(platform::App& app, std::string_view payload);

// The deep-link part of the setup hook: registers the schemes, installs the
// listener, reads the launch links and chooses the first route from them;
// every launch link that is no valid Directory link is forwarded at once.
// An error only when the launch links cannot be read.
[[nodiscard]] platform::Result<std::optional<windows::WindowRoute>> set_up_deep_links(
    platform::App& app);

}  // namespace brisca::links
