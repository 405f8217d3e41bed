// The deep-link service: registers the configured schemes with the desktop,
// holds the current link and announces later ones.
#pragma once

#include <string>
#include <vector>

#include "platform/launch_link_service.h"

namespace platform::gtk {

class DesktopDeepLinks final : public LaunchLinkService {
 public:
  struct Identity {
    std::string identifier;
    std::string product_name;
  };

  // The launch link comes from the launch's own arguments (program path first).
  DesktopDeepLinks(Identity identity, std::vector<std::string> schemes,
                   const std::vector<std::string>& launch_args);

  [[nodiscard]] Status register_all() override;

 private:
  void entering(std::string_view entry_point) const override;

  Identity identity_;
};

}  // namespace platform::gtk
