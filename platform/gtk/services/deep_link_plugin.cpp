/*
 * Provides the deep-link plugin, whose start builds a desktop deep-link service from the
 * configuration record and the process's arguments and gives it to the app to manage.
 */
#include <memory>

#include "desktop_deep_links.h"
#include "platform/app.h"
#include "platform/backend.h"
#include "platform/os.h"

namespace platform {

namespace {

class DeepLinkPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "deep-link"; }
  Status start(App& app) override {
    const auto& record = app.context().config_record;
    // Without a product name, the identifier doubles as the display name.
    app.manage_service<DeepLinkService>(std::make_shared<gtk::DesktopDeepLinks>(
        gtk::DesktopDeepLinks::Identity{record.identifier,
                                        record.product_name.value_or(record.identifier)},
        record.deep_link_schemes(), os::process_arguments()));
    return {};
  }
};

}  // namespace

std::unique_ptr<Plugin> deep_link_plugin() { return std::make_unique<DeepLinkPlugin>(); }

}  // namespace platform
