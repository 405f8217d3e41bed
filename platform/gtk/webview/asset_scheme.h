// The local asset origin on WebKitGTK. WebKit refuses handlers for http, so
// the embedded files are served on the custom scheme "brisca-asset" and
// loads of the http (or https) asset address are turned into loads of the
// same path and query on that scheme before they start.
#pragma once

#include <optional>
#include <string>

#include <webkit/webkit.h>

#include "context/shell_context.h"
#include "url/url.h"

namespace platform::gtk {

// "brisca-asset://localhost/": the base of the windows' start addresses.
std::string asset_scheme_base();

// The custom-scheme address for a URL on the http(s) asset host; nullopt for
// any other URL.
std::optional<std::string> asset_scheme_address(const url::Url& url);

// Registers the scheme on the web context, answering from the embedded
// files; the context must outlive the web context.
void register_asset_scheme(WebKitWebContext* web_context, const context::ShellContext& context);

}  // namespace platform::gtk
