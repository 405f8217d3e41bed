/*
 * Registers plugins on the builder, keeping one per name: a later plugin with an existing name
 * replaces the earlier one in its place.
 */
#include <algorithm>

#include "platform/app.h"

namespace platform {

AppBuilder& AppBuilder::plugin(std::unique_ptr<Plugin> plugin) {
  auto same_name = std::find_if(plugins_.begin(), plugins_.end(),
                                [&](const auto& p) { return p->name() == plugin->name(); });
  if (same_name != plugins_.end()) {
    *same_name = std::move(plugin);
  } else {
    plugins_.push_back(std::move(plugin));
  }
  return *this;
}

}  // namespace platform
