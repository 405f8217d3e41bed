// The part of the deep-link service that is the same on every backend: the
// current link, its listeners and the reading of a second launch. A backend
// adds the registration with its desktop.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace platform {

class LaunchLinkService : public DeepLinkService {
 public:
  // The launch link comes from the launch's own arguments (program path first).
  LaunchLinkService(std::vector<std::string> schemes, const std::vector<std::string>& launch_args);

  void on_open_url(std::function<void(std::string_view payload)> listener) override;
  [[nodiscard]] Result<std::optional<std::vector<url::Url>>> get_current() override;
  void handle_cli_arguments(const std::vector<std::string>& args) override;

  // Every listener hears the payload, as it is.
  void announce(std::string_view payload);

 protected:
  const std::vector<std::string>& schemes() const { return schemes_; }
  // In place of the launch link read from the arguments (a double may hold several).
  void set_current(std::vector<url::Url> links) { current_ = std::move(links); }
  // Called first at each entry point above: a backend checks its thread rule here.
  virtual void entering([[maybe_unused]] std::string_view entry_point) const {}

 private:
  std::vector<std::string> schemes_;
  std::vector<url::Url> current_;
  std::vector<std::function<void(std::string_view)>> listeners_;
};

}  // namespace platform
