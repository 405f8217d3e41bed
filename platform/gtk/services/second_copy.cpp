#include "second_copy.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <thread>

#include "hand_over.h"
#include "platform/os.h"

namespace platform::gtk {
namespace {

// Tried again after this at first, doubling up to the longest pause, spread
// out so that many copies started at once do not come back together.
constexpr auto FIRST_PAUSE = std::chrono::milliseconds(10);
constexpr auto LONGEST_PAUSE = std::chrono::milliseconds(200);

// What this copy hands over, and the word to say on standard error once it
// has been taken without some of it.
struct Outgoing {
  std::string frame;
  std::string left_behind;
};

Outgoing outgoing_hand_over() {
  HandOver message{os::process_arguments(), os::current_directory(), launch_activation_token()};
  auto frame = encode_hand_over(message);
  if (frame || message.args.size() <= 1) return {frame.value_or(""), ""};
  std::string left_behind = frame.error();
  message.args.resize(1);
  return {encode_hand_over(message).value_or(""), std::move(left_behind)};
}

[[noreturn]] void give_up(const char* why) {
  std::fprintf(stderr, "could not hand this launch over to the running copy: %s\n", why);
  ::_exit(1);
}

}  // namespace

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

Result<int> win_election_or_hand_over(const InstanceFiles& files,
                                      std::chrono::milliseconds give_up_after) {
  const auto give_up_at = std::chrono::steady_clock::now() + give_up_after;
  std::optional<Outgoing> outgoing;
  std::minstd_rand jitter(static_cast<std::uint32_t>(::getpid()));
  auto pause = FIRST_PAUSE;
  for (;;) {
    // Every round: a running copy that has ended leaves the election to this one.
    auto lock = take_instance_lock(files.lock);
    if (!lock) return error(lock.error());
    if (*lock) return **lock;

    if (!outgoing) outgoing = outgoing_hand_over();
    if (outgoing->frame.empty()) give_up("nothing to hand over");
    switch (try_hand_over(files.socket, outgoing->frame, give_up_at)) {
      case HandOverAttempt::Acknowledged:
        if (!outgoing->left_behind.empty()) {
          std::fprintf(stderr, "%s; the running copy is brought to the front without them\n",
                       outgoing->left_behind.c_str());
        }
        ::_exit(0);
      case HandOverAttempt::ForeignPeer:
        give_up("its socket is served by another user");
      case HandOverAttempt::TurnedAway:
        break;
    }
    auto now = std::chrono::steady_clock::now();
    if (now >= give_up_at) give_up("it did not take it in time");
    auto wait = pause / 2 + std::chrono::milliseconds(jitter() % (pause.count() + 1));
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(wait, give_up_at - now));
    pause = std::min(pause * 2, LONGEST_PAUSE);
  }
}

}  // namespace platform::gtk
