/*
 * Holds the POSIX plumbing that both copies of the program use: finding and checking the private
 * folder, taking the non-blocking flock election lock, and opening the listening socket. On the
 * second copy's side, it sends a framed hand-over and waits for the one-byte acknowledgement. The
 * winner of take_instance_lock calls listen_for_hand_overs, and a loser calls try_hand_over with a
 * frame from encode_hand_over. Both sides check through SO_PEERCRED that the peer runs as the same
 * effective user.
 */
#include "instance_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "hand_over.h"

namespace platform::gtk {
namespace {

// A frame fits the socket's buffer, so only a broken peer holds a send up.
constexpr int HAND_OVER_SEND_TIMEOUT_SECONDS = 3;

std::string errno_text(int code) { return std::strerror(code); }

sockaddr_un socket_address(const std::filesystem::path& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies the path without a terminator; the zeroed struct supplies it, relying on the length
  // check that instance_files makes, which leaves room for it.
  std::memcpy(address.sun_path, socket.c_str(), socket.native().size());
  return address;
}

// Whether the running copy's acknowledgement came by the deadline.
bool acknowledged_by(int fd, std::chrono::steady_clock::time_point deadline) {
  pollfd wait{fd, POLLIN, 0};
  int ready;
  while ((ready = ::poll(&wait, 1, milliseconds_until(deadline))) < 0 && errno == EINTR) {
  }
  char ack = 0;
  if (ready == 0) {
    // Withdrawn: from now on the running copy's acknowledgement fails, so it
    // drops the hand-over; one sent before this point is still read below.
    ::shutdown(fd, SHUT_RD);
    return ::recv(fd, &ack, 1, MSG_DONTWAIT) == 1 && ack == HAND_OVER_ACK;
  }
  // Poll reported data, a hang-up or an error; a blocking recv then yields the byte, or 0 or an
  // error, which count as not acknowledged.
  ssize_t n;
  while ((n = ::recv(fd, &ack, 1, 0)) < 0 && errno == EINTR) {
  }
  return n == 1 && ack == HAND_OVER_ACK;
}

[[nodiscard]] Status ensure_private_folder(const std::filesystem::path& folder) {
  // EEXIST is accepted because the checks below decide whether an existing path is usable.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return error(fmt::format("could not create {}: {}", folder.string(), errno_text(errno)));
  }
  struct stat info {};
  // Uses lstat rather than stat, so a symbolic link in the folder's place is refused instead of
  // followed.
  if (::lstat(folder.c_str(), &info) != 0) {
    return error(fmt::format("could not inspect {}: {}", folder.string(), errno_text(errno)));
  }
  // Any permission bit for group or others, for example mode 0750, makes the folder unusable.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
    return error(fmt::format("{} is not a private folder of this user", folder.string()));
  }
  return {};
}

bool valid_identifier(std::string_view identifier) {
  return !identifier.empty() && identifier != "." && identifier != ".." &&
         identifier.find('/') == std::string_view::npos &&
         identifier.find('\0') == std::string_view::npos;
}

}  // namespace

int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
  // Rounding up means a deadline 0.2 ms away gives a 1 ms time-out rather than 0, so poll does not
  // return just before the deadline.
  auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // Time left below zero clamps to 0, and very distant deadlines clamp to the largest int.
  return static_cast<int>(
      std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, std::numeric_limits<int>::max()));
}

Result<InstanceFiles> instance_files(std::string_view identifier) {
  if (!valid_identifier(identifier)) {
    return error(fmt::format("unusable application identifier \"{}\"", identifier));
  }
  std::filesystem::path folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An unset or relative XDG_RUNTIME_DIR falls back to a per-user name under /tmp, for example
  // /tmp/org.example.App-1000 for uid 1000.
  if (runtime != nullptr && runtime[0] == '/') {
    folder = std::filesystem::path(runtime) / identifier;
  } else {
    folder = fmt::format("/tmp/{}-{}", identifier, ::geteuid());
  }
  if (auto made = ensure_private_folder(folder); !made) return error(made.error());

  InstanceFiles files{folder / "instance.lock", folder / "instance.sock"};
  if (files.socket.native().size() >= sizeof(sockaddr_un::sun_path)) {
    return error(fmt::format("socket path too long: {}", files.socket.string()));
  }
  return files;
}

Result<std::optional<int>> take_instance_lock(const std::filesystem::path& lock) {
  int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return error(fmt::format("could not open {}: {}", lock.string(), errno_text(errno)));
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // The sticky bit exempts it from $XDG_RUNTIME_DIR's periodic clean-up: a
    // removed lock file would let a second copy win an election.
    ::fchmod(fd, S_ISVTX | 0600);
    return std::optional<int>(fd);
  }
  int code = errno;
  ::close(fd);
  // EWOULDBLOCK means another copy holds the lock; this copy has lost the election, which is not
  // an error.
  if (code == EWOULDBLOCK) return std::optional<int>();
  return error(fmt::format("could not lock {}: {}", lock.string(), errno_text(code)));
}

Result<int> listen_for_hand_overs(const std::filesystem::path& socket) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return error(
        fmt::format("could not create a socket for {}: {}", socket.string(), errno_text(errno)));
  }
  ::unlink(socket.c_str());
  auto address = socket_address(socket);
  // The umask is process-wide, so it is narrowed only around bind; the socket file is then created
  // without group or other access.
  mode_t previous = ::umask(077);
  int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::umask(previous);
  if (bound != 0 || ::listen(fd, SOMAXCONN) != 0) {
    int code = errno;
    ::close(fd);
    return error(fmt::format("could not listen on {}: {}", socket.string(), errno_text(code)));
  }
  // The sticky bit exempts it from $XDG_RUNTIME_DIR's periodic clean-up.
  ::chmod(socket.c_str(), S_ISVTX | 0600);
  return fd;
}

HandOverAttempt try_hand_over(const std::filesystem::path& socket, std::string_view frame,
                              std::chrono::steady_clock::time_point deadline) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Every failure before sending is reported as TurnedAway, the same as nobody listening.
  if (fd < 0) return HandOverAttempt::TurnedAway;
  // A full backlog holds connect() up to the send time-out: briefly, then
  // the copy tries again.
  timeval connect_timeout{0, 300'000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &connect_timeout, sizeof connect_timeout);
  auto address = socket_address(socket);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return HandOverAttempt::TurnedAway;
  }
  // Checked before sending, so the arguments never reach a socket served by another user.
  ucred peer{};
  socklen_t peer_size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 ||
      peer.uid != ::geteuid()) {
    ::close(fd);
    return HandOverAttempt::ForeignPeer;
  }
  timeval send_timeout{HAND_OVER_SEND_TIMEOUT_SECONDS, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout);
  std::size_t sent = 0;
  while (sent < frame.size()) {
    ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A zero return, a time-out or an error ends sending; an incomplete frame is then never
    // reported as taken.
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  // The deadline bounds only the wait for the acknowledgement, while sending is bounded by the
  // send time-out.
  bool taken = sent == frame.size() && acknowledged_by(fd, deadline);
  ::close(fd);
  return taken ? HandOverAttempt::Acknowledged : HandOverAttempt::TurnedAway;
}

}  // namespace platform::gtk
