/*
 * Serves the embedded files to WebKit on the custom asset scheme, and maps http(s) asset addresses
 * onto that scheme. register_asset_scheme installs serve as the scheme's handler, with the shell
 * context as its user data, and marks the scheme secure and CORS-enabled. For each request, serve
 * gets its answer from serve_local_asset, or the not-found asset for a foreign host. It then
 * copies that answer's status, headers and body into a WebKit response. asset_scheme_address
 * builds its result on asset_scheme_base.
 */
#include "asset_scheme.h"

#include <libsoup/soup.h>

#include "gobject_ptr.h"
#include "platform/local_assets.h"

namespace platform::gtk {

namespace {

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& context = *static_cast<const context::ShellContext*>(data);
  // The scheme has one host; any other names no file of ours.
  auto address = url::Url::parse(webkit_uri_scheme_request_get_uri(request));
  // A URI that fails to parse counts as a foreign host and gets the not-found answer.
  bool own_host = address && address->host() == LOCAL_ASSET_SCHEME_HOST;
  auto asset = own_host ? serve_local_asset(context, webkit_uri_scheme_request_get_path(request))
                        : local_asset_not_found();

  // g_bytes_new copies the body, so the stream does not depend on asset outliving this call.
  auto bytes = adopt(g_bytes_new(asset.body.data(), asset.body.size()));
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response =
      adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(asset.body.size())));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(asset.status), nullptr);

  // Once headers are set WebKit takes the content type from them only.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : asset.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    // The name is matched without regard to case, so a header named content-type also sets the
    // response's content type.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
    }
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

std::string asset_scheme_base() {
  return std::string(LOCAL_ASSET_SCHEME) + "://" + std::string(LOCAL_ASSET_SCHEME_HOST) + "/";
}

std::optional<std::string> asset_scheme_address(const url::Url& url) {
  auto scheme = url.scheme();
  if (scheme != "http" && scheme != "https") return std::nullopt;
  if (!is_local_asset_url(url)) return std::nullopt;
  std::string address = asset_scheme_base();
  address.pop_back();
  address += url.path();
  if (auto query = url.query()) address += "?" + std::string(*query);
  if (auto fragment = url.fragment()) address += "#" + std::string(*fragment);
  return address;
}

void register_asset_scheme(WebKitWebContext* web_context, const context::ShellContext& context) {
  const std::string scheme(LOCAL_ASSET_SCHEME);
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), serve,
                                         const_cast<context::ShellContext*>(&context), nullptr);
  // A secure context like https, and reachable by fetch from its own pages.
  auto* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace platform::gtk
