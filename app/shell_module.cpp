/*
 * Exports the entry the program finds by name, handing any lock and socket it already holds to the
 * shell, then running it.
 */
#include "shell_module.h"

#include "lib.h"
#include "single_instance.h"

extern "C" [[gnu::visibility("default")]] void brisca_directory_run(int instance_lock,
                                                                    int hand_over_socket) {
  if (instance_lock >= 0) {
    // A negative socket becomes nullopt, so an adopted lock can arrive without a listening socket.
    platform::gtk::adopt_election(
        instance_lock, hand_over_socket >= 0 ? std::optional<int>(hand_over_socket) : std::nullopt);
  }
  brisca::run();
}
