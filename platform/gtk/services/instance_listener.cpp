#include "instance_listener.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "instance_files.h"

namespace platform::gtk {
namespace {

using Clock = std::chrono::steady_clock;

// A client that has not finished its hand-over by then is dropped.
constexpr auto CLIENT_TIMEOUT = std::chrono::milliseconds(2000);
// Clients read at the same time; a further one first makes room (make_room).
constexpr std::size_t MAX_CLIENTS = 64;
// A client connected for this long without a whole hand-over may give its
// place to a new one; younger ones keep theirs and newcomers wait in the backlog.
constexpr auto EVICT_AFTER = std::chrono::milliseconds(500);
// While every place is rightly taken, accepting pauses this long at most.
constexpr auto RESUME_AFTER = std::chrono::milliseconds(500);

}  // namespace

struct InstanceListener::Client {
  Clock::time_point accepted_at;
  std::string received;
};

Result<std::shared_ptr<InstanceListener>> InstanceListener::start(std::filesystem::path socket,
                                                                  int lock_fd, int listen_fd,
                                                                  Receiver receiver) {
  int stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop < 0) {
    int code = errno;
    ::close(listen_fd);
    ::close(lock_fd);
    return error(fmt::format("could not listen on {}: {}", socket.string(), std::strerror(code)));
  }
  std::shared_ptr<InstanceListener> listener(
      new InstanceListener(std::move(socket), lock_fd, listen_fd, stop, std::move(receiver)));
  // Signals stay with the program's other threads.
  sigset_t all, previous;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  listener->thread_ = std::thread(&InstanceListener::serve, listener.get());
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return listener;
}

InstanceListener::InstanceListener(std::filesystem::path socket, int lock_fd, int listen_fd,
                                   int stop_fd, Receiver receiver)
    : socket_(std::move(socket)),
      lock_fd_(lock_fd),
      listen_fd_(listen_fd),
      stop_fd_(stop_fd),
      receiver_(std::move(receiver)) {}

InstanceListener::~InstanceListener() { stop(); }

void InstanceListener::stop() {
  if (std::exchange(stopped_, true)) return;
  std::uint64_t one = 1;
  while (::write(stop_fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard lock(mutex_);
    if (delivery_ != 0) g_source_remove(delivery_);
    delivery_ = 0;
    ready_.clear();
  }
  ::unlink(socket_.c_str());
  ::close(listen_fd_);
  ::close(stop_fd_);
  ::close(lock_fd_);  // releases the election lock
}

void InstanceListener::serve() {
  Clients clients;
  std::optional<Clock::time_point> paused_until;
  std::vector<pollfd> watched;
  for (;;) {
    auto now = Clock::now();
    for (auto it = clients.begin(); it != clients.end();) {
      if (now - it->second.accepted_at < CLIENT_TIMEOUT) {
        ++it;
        continue;
      }
      ::close(it->first);
      it = clients.erase(it);
    }
    if (paused_until && (clients.size() < MAX_CLIENTS || now >= *paused_until)) {
      paused_until.reset();
    }

    const short accepting = paused_until ? 0 : POLLIN;
    watched.assign({{stop_fd_, POLLIN, 0}, {listen_fd_, accepting, 0}});
    auto wake_at = paused_until.value_or(Clock::time_point::max());
    for (const auto& [fd, client] : clients) {
      watched.push_back({fd, POLLIN, 0});
      wake_at = std::min(wake_at, client.accepted_at + CLIENT_TIMEOUT);
    }
    int timeout = wake_at == Clock::time_point::max() ? -1 : milliseconds_until(wake_at);
    if (::poll(watched.data(), watched.size(), timeout) < 0) continue;  // EINTR, or try again
    if (watched[0].revents != 0) break;
    for (std::size_t i = 2; i < watched.size(); ++i) {
      if (watched[i].revents != 0) read_from(clients, watched[i].fd);
    }
    if (watched[1].revents != 0 && !accept_clients(clients)) {
      paused_until = Clock::now() + RESUME_AFTER;
    }
  }
  for (const auto& [fd, client] : clients) ::close(fd);
}

bool InstanceListener::accept_clients(Clients& clients) {
  for (;;) {
    if (clients.size() >= MAX_CLIENTS && !make_room(clients)) return false;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return true;  // EAGAIN, or a client that went away before we got to it
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    bool same_user =
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
    if (!same_user) {
      ::close(fd);
      continue;
    }
    clients.emplace(fd, Client{Clock::now(), {}});
    // A second copy sends its message right after connecting: it is usually here already.
    read_from(clients, fd);
  }
}

bool InstanceListener::make_room(Clients& clients) {
  std::vector<int> fds;
  fds.reserve(clients.size());
  for (const auto& [fd, client] : clients) fds.push_back(fd);
  for (int fd : fds) read_from(clients, fd);
  if (clients.size() < MAX_CLIENTS) return true;
  auto oldest = std::min_element(clients.begin(), clients.end(), [](const auto& a, const auto& b) {
    return a.second.accepted_at < b.second.accepted_at;
  });
  if (Clock::now() - oldest->second.accepted_at < EVICT_AFTER) return false;
  // Without an acknowledgement the second copy tries again.
  ::close(oldest->first);
  clients.erase(oldest);
  return true;
}

void InstanceListener::read_from(Clients& clients, int fd) {
  auto found = clients.find(fd);
  if (found == clients.end()) return;
  auto& client = found->second;
  auto drop = [&] {
    ::close(fd);
    clients.erase(found);
  };
  char chunk[4096];
  for (;;) {
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // wait for more
    if (n <= 0) return drop();  // closed before the hand-over was complete
    client.received.append(chunk, static_cast<std::size_t>(n));
    auto progress = frame_progress(client.received);
    if (progress == FrameProgress::Malformed) return drop();
    if (progress == FrameProgress::Complete) break;
  }
  auto message =
      decode_hand_over_payload(std::string_view(client.received).substr(HAND_OVER_PREFIX));
  if (message) queue_and_acknowledge(fd, std::move(*message));
  drop();
}

void InstanceListener::queue_and_acknowledge(int fd, HandOver message) {
  // Queued and the main context woken before the second copy can know it was
  // taken; delivered only once acknowledged, which the lock ensures.
  std::lock_guard lock(mutex_);
  ready_.push_back(std::move(message));
  if (delivery_ == 0) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &InstanceListener::deliver, this, nullptr);
    delivery_ = g_source_attach(source, nullptr);
    g_source_unref(source);
  }
  // A second copy that has withdrawn its hand-over (it gave up waiting, and
  // may be trying again) cannot be acknowledged, and it is not served.
  if (::send(fd, &HAND_OVER_ACK, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1) ready_.pop_back();
}

gboolean InstanceListener::deliver(gpointer self) {
  auto& listener = *static_cast<InstanceListener*>(self);
  std::unique_lock lock(listener.mutex_);
  // Hand-overs acknowledged while the receiver runs get a source of their
  // own, which a loop nested in the receiver serves.
  listener.delivery_ = 0;
  while (!listener.ready_.empty()) {
    auto message = std::move(listener.ready_.front());
    listener.ready_.pop_front();
    lock.unlock();
    listener.receiver_(std::move(message));
    lock.lock();
  }
  return G_SOURCE_REMOVE;
}

}  // namespace platform::gtk
