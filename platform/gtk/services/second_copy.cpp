#include "second_copy.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "hand_over.h"
#include "platform/os.h"

namespace platform::gtk {

std::string launch_activation_token() {
  // GTK takes both variables out of the environment when it is loaded, so
  // they are read from the environment the process was started with.
  std::ifstream in("/proc/self/environ", std::ios::binary);
  std::string wayland, x11;
  for (std::string entry; std::getline(in, entry, '\0');) {
    if (entry.starts_with("XDG_ACTIVATION_TOKEN=")) wayland = entry.substr(21);
    if (entry.starts_with("DESKTOP_STARTUP_ID=")) x11 = entry.substr(19);
  }
  return !wayland.empty() ? wayland : x11;
}

void hand_over_and_exit(const std::filesystem::path& socket) {
  HandOver message{os::process_arguments(), os::current_directory(), launch_activation_token()};
  auto frame = encode_hand_over(message);
  if (!frame && message.args.size() > 1) {
    std::fprintf(stderr, "%s; the running copy is brought to the front without them\n",
                 frame.error().c_str());
    message.args.resize(1);
    frame = encode_hand_over(message);
  }
  if (frame) send_hand_over(socket, *frame);
  ::_exit(0);
}

Result<int> win_election_or_hand_over(const InstanceFiles& files) {
  auto lock = take_instance_lock(files.lock);
  if (!lock) return error(lock.error());
  if (!*lock) hand_over_and_exit(files.socket);
  return **lock;
}

}  // namespace platform::gtk
