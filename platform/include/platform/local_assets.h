// The local asset origin that serves the embedded files to the windows.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "context/shell_context.h"
#include "url/url.h"

namespace platform {

// The http host of the local asset origin, and the custom scheme that
// backends which cannot serve http register instead (with host "localhost").
std::string_view local_asset_host();
inline constexpr std::string_view LOCAL_ASSET_SCHEME = "brisca-asset";
inline constexpr std::string_view LOCAL_ASSET_SCHEME_HOST = "localhost";

// http or https on the asset host, or the custom scheme with its host; any port.
bool is_local_asset_url(const url::Url& url);

struct AssetResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Type first
  std::string body;
};

// The 404 answer.
AssetResponse local_asset_not_found();

// The file whose key is the request's path, with its content type and, for
// ".html", the policy header; 404 when no file has that key.
AssetResponse serve_local_asset(const context::ShellContext& context, std::string_view path);

}  // namespace platform
