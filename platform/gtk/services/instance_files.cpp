#include "instance_files.h"

#include <fcntl.h>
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
#include <random>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "hand_over.h"

namespace platform::gtk {
namespace {

// Long enough for a busy running copy to serve the main loop, short enough
// that a hung one does not keep the second launch around.
constexpr int HAND_OVER_TIMEOUT_SECONDS = 3;

// A second copy that is turned away (no socket yet, a full backlog, dropped
// before its acknowledgement) tries again for this long.
constexpr auto RETRY_FOR = std::chrono::milliseconds(2000);

std::string errno_text(int code) { return std::strerror(code); }

enum class Attempt {
  Acknowledged,
  TurnedAway,  // worth another try
  Unanswered,  // a hung or foreign listener: not worth one
};

Attempt try_hand_over(const std::filesystem::path& socket, std::string_view frame) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Attempt::Unanswered;
  // A full backlog holds connect() up to the send time-out: briefly, then
  // the copy tries again.
  timeval connect_timeout{0, 300'000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &connect_timeout, sizeof connect_timeout);

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socket.c_str(), socket.native().size());
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return Attempt::TurnedAway;
  }
  // Bounds send and the wait for the acknowledgement.
  timeval timeout{HAND_OVER_TIMEOUT_SECONDS, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ucred peer{};
  socklen_t peer_size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 ||
      peer.uid != ::geteuid()) {
    ::close(fd);
    return Attempt::Unanswered;
  }
  std::size_t sent = 0;
  while (sent < frame.size()) {
    ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  auto outcome = Attempt::TurnedAway;
  if (sent == frame.size()) {
    char ack = 0;
    ssize_t n;
    while ((n = ::recv(fd, &ack, 1, 0)) < 0 && errno == EINTR) {
    }
    if (n == 1 && ack == HAND_OVER_ACK) {
      outcome = Attempt::Acknowledged;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      outcome = Attempt::Unanswered;
    }
  }
  ::close(fd);
  return outcome;
}

[[nodiscard]] Status ensure_private_folder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return error(fmt::format("could not create {}: {}", folder.string(), errno_text(errno)));
  }
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    return error(fmt::format("could not inspect {}: {}", folder.string(), errno_text(errno)));
  }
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

Result<InstanceFiles> instance_files(std::string_view identifier) {
  if (!valid_identifier(identifier)) {
    return error(fmt::format("unusable application identifier \"{}\"", identifier));
  }
  std::filesystem::path folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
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
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::optional<int>(fd);
  int code = errno;
  ::close(fd);
  if (code == EWOULDBLOCK) return std::optional<int>();
  return error(fmt::format("could not lock {}: {}", lock.string(), errno_text(code)));
}

void send_hand_over(const std::filesystem::path& socket, std::string_view frame) {
  const auto give_up_at = std::chrono::steady_clock::now() + RETRY_FOR;
  std::minstd_rand jitter(static_cast<std::uint32_t>(::getpid()));
  auto pause = std::chrono::milliseconds(10);
  for (;;) {
    auto attempt = try_hand_over(socket, frame);
    if (attempt != Attempt::TurnedAway) return;
    // Spread out, so that many copies started at once do not come back together.
    auto wait = pause / 2 + std::chrono::milliseconds(jitter() % (pause.count() + 1));
    if (std::chrono::steady_clock::now() + wait >= give_up_at) return;
    std::this_thread::sleep_for(wait);
    pause = std::min(pause * 2, std::chrono::milliseconds(200));
  }
}

}  // namespace platform::gtk
