// The running copy's side of the hand-over: a socket watched on the default
// main context, so hand-overs are served on the main thread, including inside
// nested loops (for example while a web view is being created).
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include <glib.h>

#include "hand_over.h"
#include "platform/result.h"

namespace platform::gtk {

class InstanceListener {
 public:
  using Receiver = std::function<void(HandOver message)>;

  // Takes ownership of the held election lock; replaces a stale socket left
  // by an earlier copy (the lock proves nobody listens on it).
  [[nodiscard]] static Result<std::shared_ptr<InstanceListener>> listen(
      std::filesystem::path socket, int lock_fd, Receiver receiver);
  ~InstanceListener();
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;

 private:
  struct Client;

  InstanceListener(std::filesystem::path socket, int lock_fd, int listen_fd, Receiver receiver);
  static gboolean on_incoming(gint fd, GIOCondition condition, gpointer self);
  static gboolean on_readable(gint fd, GIOCondition condition, gpointer client);
  static gboolean on_too_slow(gpointer client);
  void accept_clients();
  // A free place for one more client: every client that has sent its whole
  // message is served first; then the one that has waited longest goes, if
  // it has waited long. False when every place is still rightly taken.
  bool make_room();
  // New connections wait in the backlog until a place frees or a while has passed.
  void pause_accepting();
  void resume_accepting();
  static gboolean on_resume(gpointer self);
  // Reads what the client has sent; a complete hand-over is acknowledged and
  // queued, the client dropped.
  void read_from(Client& client);
  void drop(int fd);
  // Runs the receiver for each queued hand-over, oldest first.
  void deliver_ready();

  std::filesystem::path socket_;
  int lock_fd_;
  int listen_fd_;
  guint listen_watch_ = 0;
  Receiver receiver_;
  std::map<int, std::unique_ptr<Client>> clients_;
  guint resume_timer_ = 0;
  bool closing_ = false;
  std::deque<HandOver> ready_;
};

}  // namespace platform::gtk
