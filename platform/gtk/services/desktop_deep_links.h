// The deep-link service: registers the configured schemes with the desktop,
// holds the current link and announces later ones.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace platform::gtk {

class DesktopDeepLinks final : public DeepLinkService {
 public:
  struct Identity {
    std::string identifier;
    std::string product_name;
  };

  // The launch link comes from the launch's own arguments (program path first).
  DesktopDeepLinks(Identity identity, std::vector<std::string> schemes,
                   const std::vector<std::string>& launch_args);

  Status register_all() override;
  void on_open_url(std::function<void(std::string_view payload)> listener) override;
  Result<std::optional<std::vector<url::Url>>> get_current() override;
  void handle_cli_arguments(const std::vector<std::string>& args) override;

 private:
  Identity identity_;
  std::vector<std::string> schemes_;
  std::optional<url::Url> current_;
  std::vector<std::function<void(std::string_view)>> listeners_;
};

}  // namespace platform::gtk
