/*
 * Hands a later launch's arguments and working directory to the running app: first to the
 * deep-link service when one is managed, then to the callback when one is set.
 */
#include "platform/second_launch.h"

#include "platform/app.h"

namespace platform {

void receive_second_launch(App& app, const SecondInstanceCallback& callback,
                           std::vector<std::string> args, std::string cwd) {
  // The deep-link service reads the arguments before they are moved into the callback.
  if (auto* deep_links = app.try_state<DeepLinkService>()) deep_links->handle_cli_arguments(args);
  if (callback) callback(app, std::move(args), std::move(cwd));
}

}  // namespace platform
