/*
 * Builds the WindowSettings shared by the tests' windows: the title equals the label, the inner
 * size is 640x480, and the in-place targets add the local asset sites to the caller's.
 */
#include "test_windows.h"

#include "platform/local_assets.h"

namespace brisca::test {

platform::WindowSettings window_settings(std::string label, std::string start_address,
                                         std::vector<platform::InPlaceTargets::Site> sites) {
  platform::WindowSettings settings;
  settings.title = label;
  settings.label = std::move(label);
  settings.start_address = std::move(start_address);
  settings.inner_size = {640, 480};
  // These two sites are appended after the caller's, so the local asset host over http and the
  // local asset scheme always load in place.
  sites.push_back({"http", std::string(platform::local_asset_host())});
  sites.push_back(
      {std::string(platform::LOCAL_ASSET_SCHEME), std::string(platform::LOCAL_ASSET_SCHEME_HOST)});
  settings.in_place_targets = {.sites = std::move(sites),
                               .addresses = {"about:blank", "about:srcdoc"}};
  return settings;
}

}  // namespace brisca::test
