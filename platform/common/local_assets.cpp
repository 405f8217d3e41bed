/*
 * Recognises local asset URLs and serves embedded files by exact path with a content type. HTML
 * pages also get a Content-Security-Policy header when their policy is not empty.
 */
#include "platform/local_assets.h"

#include <brisca/build_config.h>

namespace platform {

std::string_view local_asset_host() { return brisca::build::ASSET_HOST; }

bool is_local_asset_url(const url::Url& url) {
  auto host = url.host();
  if (!host) return false;
  auto scheme = url.scheme();
  // HTTP(S) URLs are local only on the build's asset host; any other scheme must be the local
  // asset scheme with its fixed host.
  if (scheme == "http" || scheme == "https") return *host == local_asset_host();
  return scheme == LOCAL_ASSET_SCHEME && *host == LOCAL_ASSET_SCHEME_HOST;
}

AssetResponse local_asset_not_found() {
  return {404, {{"Content-Type", "text/plain; charset=utf-8"}}, "not found"};
}

AssetResponse serve_local_asset(const context::ShellContext& context, std::string_view path) {
  // Keys are exact paths: the query and fragment name no file.
  path = path.substr(0, path.find_first_of("?#"));
  // With no embedded files, every path is a 404.
  auto file = context.embedded_files ? context.embedded_files->get(path) : std::nullopt;
  if (!file) return local_asset_not_found();
  AssetResponse response{
      200, {{"Content-Type", context::content_type_for(path)}}, std::move(*file)};
  if (path.ends_with(".html")) {
    auto policy = context::policy_header(context, path);
    if (!policy.empty())
      response.headers.emplace_back("Content-Security-Policy", std::move(policy));
  }
  return response;
}

}  // namespace platform
