#include "instance_listener.h"

#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace platform::gtk {
namespace {

// A client that has not finished its hand-over by then is dropped.
constexpr guint CLIENT_TIMEOUT_MS = 2000;
// Clients read at the same time; a further one first makes room (make_room).
constexpr std::size_t MAX_CLIENTS = 64;
// A client connected for this long without a whole hand-over may give its
// place to a new one; younger ones keep theirs and newcomers wait in the backlog.
constexpr gint64 EVICT_AFTER_US = 500'000;
constexpr guint RESUME_AFTER_MS = 500;

}  // namespace

struct InstanceListener::Client {
  InstanceListener* owner = nullptr;
  int fd = -1;
  gint64 accepted_at = 0;  // monotonic, microseconds
  std::string received;
  guint read_watch = 0;
  guint timeout = 0;
};

Result<std::shared_ptr<InstanceListener>> InstanceListener::listen(std::filesystem::path socket,
                                                                   int lock_fd, Receiver receiver) {
  auto fail = [&](std::string what) {
    int code = errno;
    ::close(lock_fd);
    return error(fmt::format("{} {}: {}", what, socket.string(), std::strerror(code)));
  };
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail("could not create a socket for");
  ::unlink(socket.c_str());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socket.c_str(), socket.native().size());
  mode_t previous = ::umask(077);
  int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::umask(previous);
  if (bound != 0 || ::listen(fd, SOMAXCONN) != 0) {
    auto failed = fail("could not listen on");
    ::close(fd);
    return failed;
  }
  // The sticky bit exempts files in $XDG_RUNTIME_DIR from its periodic
  // clean-up; a removed lock file would let a second copy win an election.
  ::fchmod(lock_fd, S_ISVTX | 0600);
  ::chmod(socket.c_str(), S_ISVTX | 0600);
  return std::shared_ptr<InstanceListener>(
      new InstanceListener(std::move(socket), lock_fd, fd, std::move(receiver)));
}

InstanceListener::InstanceListener(std::filesystem::path socket, int lock_fd, int listen_fd,
                                   Receiver receiver)
    : socket_(std::move(socket)),
      lock_fd_(lock_fd),
      listen_fd_(listen_fd),
      receiver_(std::move(receiver)) {
  listen_watch_ = g_unix_fd_add(listen_fd_, G_IO_IN, &InstanceListener::on_incoming, this);
}

InstanceListener::~InstanceListener() {
  closing_ = true;
  if (listen_watch_ != 0) g_source_remove(listen_watch_);
  if (resume_timer_ != 0) g_source_remove(resume_timer_);
  while (!clients_.empty()) drop(clients_.begin()->first);
  ::unlink(socket_.c_str());
  ::close(listen_fd_);
  ::close(lock_fd_);  // releases the election lock
}

gboolean InstanceListener::on_incoming(gint, GIOCondition, gpointer self) {
  auto& listener = *static_cast<InstanceListener*>(self);
  listener.accept_clients();
  listener.deliver_ready();
  return G_SOURCE_CONTINUE;
}

void InstanceListener::accept_clients() {
  for (;;) {
    if (clients_.size() >= MAX_CLIENTS && !make_room()) {
      pause_accepting();
      return;
    }
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;  // EAGAIN, or a client that went away before we got to it
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    bool same_user =
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
    if (!same_user) {
      ::close(fd);
      continue;
    }
    auto client = std::make_unique<Client>();
    client->owner = this;
    client->fd = fd;
    client->accepted_at = g_get_monotonic_time();
    client->read_watch = g_unix_fd_add(fd, G_IO_IN, &InstanceListener::on_readable, client.get());
    client->timeout =
        g_timeout_add(CLIENT_TIMEOUT_MS, &InstanceListener::on_too_slow, client.get());
    auto& added = *clients_.emplace(fd, std::move(client)).first->second;
    // A second copy sends its message right after connecting: it is usually here already.
    read_from(added);
  }
}

bool InstanceListener::make_room() {
  std::vector<int> fds;
  fds.reserve(clients_.size());
  for (const auto& [fd, client] : clients_) fds.push_back(fd);
  for (int fd : fds) {
    if (auto it = clients_.find(fd); it != clients_.end()) read_from(*it->second);
  }
  if (clients_.size() < MAX_CLIENTS) return true;
  auto oldest = clients_.begin();
  for (auto it = clients_.begin(); it != clients_.end(); ++it) {
    if (it->second->accepted_at < oldest->second->accepted_at) oldest = it;
  }
  if (g_get_monotonic_time() - oldest->second->accepted_at < EVICT_AFTER_US) return false;
  // Without an acknowledgement the second copy tries again.
  drop(oldest->first);
  return true;
}

void InstanceListener::pause_accepting() {
  if (listen_watch_ != 0) g_source_remove(listen_watch_);
  listen_watch_ = 0;
  if (resume_timer_ == 0)
    resume_timer_ = g_timeout_add(RESUME_AFTER_MS, &InstanceListener::on_resume, this);
}

void InstanceListener::resume_accepting() {
  if (closing_ || listen_watch_ != 0) return;
  if (resume_timer_ != 0) g_source_remove(resume_timer_);
  resume_timer_ = 0;
  listen_watch_ = g_unix_fd_add(listen_fd_, G_IO_IN, &InstanceListener::on_incoming, this);
}

gboolean InstanceListener::on_resume(gpointer self) {
  auto& listener = *static_cast<InstanceListener*>(self);
  listener.resume_timer_ = 0;  // this source ends with the return below
  listener.resume_accepting();
  return G_SOURCE_REMOVE;
}

gboolean InstanceListener::on_readable(gint, GIOCondition, gpointer client) {
  auto& c = *static_cast<Client*>(client);
  auto& listener = *c.owner;
  listener.read_from(c);
  listener.deliver_ready();
  return G_SOURCE_CONTINUE;  // drop() removes the watch when the client is done
}

gboolean InstanceListener::on_too_slow(gpointer client) {
  auto& c = *static_cast<Client*>(client);
  c.timeout = 0;  // this source ends with the return below
  c.owner->drop(c.fd);
  return G_SOURCE_REMOVE;
}

void InstanceListener::read_from(Client& client) {
  char chunk[4096];
  for (;;) {
    ssize_t n = ::recv(client.fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // wait for more
    if (n <= 0) return drop(client.fd);  // closed before the hand-over was complete
    client.received.append(chunk, static_cast<std::size_t>(n));
    auto progress = frame_progress(client.received);
    if (progress == FrameProgress::Malformed) return drop(client.fd);
    if (progress == FrameProgress::Complete) break;
  }
  auto message =
      decode_hand_over_payload(std::string_view(client.received).substr(HAND_OVER_PREFIX));
  // A second copy that has given up already gets no acknowledgement, and its
  // hand-over is not served: it may be trying again.
  bool acknowledged =
      message && ::send(client.fd, &HAND_OVER_ACK, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
  drop(client.fd);
  if (acknowledged) ready_.push_back(std::move(*message));
}

void InstanceListener::deliver_ready() {
  // After the clients are gone: the receiver may nest a main loop that
  // serves further hand-overs, and this again.
  while (!ready_.empty()) {
    auto message = std::move(ready_.front());
    ready_.pop_front();
    receiver_(std::move(message));
  }
}

void InstanceListener::drop(int fd) {
  auto it = clients_.find(fd);
  if (it == clients_.end()) return;
  auto& client = *it->second;
  g_source_remove(client.read_watch);
  if (client.timeout != 0) g_source_remove(client.timeout);
  ::close(client.fd);
  clients_.erase(it);
  resume_accepting();
}

}  // namespace platform::gtk
