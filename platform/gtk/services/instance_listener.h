// The running copy's side of the hand-over. A thread of its own accepts,
// reads and acknowledges hand-overs from the moment the listener starts,
// whether or not the main loop turns yet; each acknowledged hand-over waits
// until the default main context runs, which delivers them in the order they
// were acknowledged, including inside nested loops (for example while a web
// view is being created).
#pragma once

#include <glib.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "hand_over.h"
#include "platform/result.h"

namespace platform::gtk {

class InstanceListener {
 public:
  using Receiver = std::function<void(HandOver message)>;

  // Takes ownership of the held election lock and of the socket listening
  // for hand-overs (listen_for_hand_overs).
  [[nodiscard]] static Result<std::shared_ptr<InstanceListener>> start(std::filesystem::path socket,
                                                                       int lock_fd, int listen_fd,
                                                                       Receiver receiver);
  // Stops taking hand-overs and gives up the election (also when it goes);
  // those acknowledged and not yet delivered are dropped. Main thread.
  void stop();
  ~InstanceListener();
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;

 private:
  struct Client;
  using Clients = std::map<int, Client>;

  InstanceListener(std::filesystem::path socket, int lock_fd, int listen_fd, int stop_fd,
                   Receiver receiver);
  // The listener thread's whole work, until stop_fd_ is signalled.
  void serve();
  // Accepts clients while there is room for them; false when accepting must
  // pause, every place being rightly taken.
  bool accept_clients(Clients& clients);
  // A free place for one more client: every client that has sent its whole
  // message is served first; then the one that has waited longest goes, if
  // it has waited long. False when every place is still rightly taken.
  bool make_room(Clients& clients);
  // Reads what the client has sent; a complete hand-over is acknowledged and
  // queued, the client dropped.
  void read_from(Clients& clients, int fd);
  // From the listener thread: queued for the main context if the client
  // takes the acknowledgement.
  void queue_and_acknowledge(int fd, HandOver message);
  static gboolean deliver(gpointer self);

  std::filesystem::path socket_;
  int lock_fd_;
  int listen_fd_;
  int stop_fd_;  // an eventfd: the listener thread ends when it is signalled
  Receiver receiver_;
  std::mutex mutex_;
  std::deque<HandOver> ready_;  // acknowledged, not yet delivered; under mutex_
  guint delivery_ = 0;          // the source that delivers them; under mutex_
  std::thread thread_;
  bool stopped_ = false;
};

}  // namespace platform::gtk
