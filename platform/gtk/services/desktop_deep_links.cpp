/*
 * Implements the desktop side of the deep-link service: the base class keeps the schemes and the
 * launch link, and register_all passes this program's path, identity and schemes to the scheme
 * registration routine.
 */
#include "desktop_deep_links.h"

#include <glib.h>

#include "main_thread.h"
#include "platform/os.h"
#include "scheme_registration.h"

namespace platform::gtk {

DesktopDeepLinks::DesktopDeepLinks(Identity identity, std::vector<std::string> schemes,
                                   const std::vector<std::string>& launch_args)
    : LaunchLinkService(std::move(schemes), launch_args), identity_(std::move(identity)) {}

Status DesktopDeepLinks::register_all() {
  entering("DeepLinkService::register_all");
  auto program = os::program_file();
  // Registration needs the executable's path, so when it cannot be found nothing is registered.
  if (!program) return error("could not find the program's own path: " + program.error());
  // GLib's folders are the ones GIO reads the registration back from.
  return register_schemes({identity_.identifier, identity_.product_name, *program, schemes(),
                           g_get_user_data_dir(), g_get_user_config_dir()});
}

void DesktopDeepLinks::entering(std::string_view entry_point) const {
  debug_require_main_thread(entry_point);
}

}  // namespace platform::gtk
