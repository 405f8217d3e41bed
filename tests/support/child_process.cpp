/*
 * Runs a test child in a forked process and collects its stdout, stderr and a third report pipe.
 * The child either execs argv or, when argv is empty, runs a body function in the fork itself. The
 * child learns the report pipe's descriptor from an environment variable and writes to it through
 * report_line. The parent reads all three pipes without blocking and reaps the child until every
 * pipe has ended and the child has exited, or kills it at the deadline.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include <glib.h>

namespace brisca::test {

namespace {

constexpr const char* REPORT_VARIABLE = "BRISCA_TEST_REPORT_FD";

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe make_pipe() {
  int fds[2] = {-1, -1};
  // Close-on-exec keeps pipe ends out of exec'd programs; on failure both ends stay -1, which
  // run_process checks.
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  return {fds[0], fds[1]};
}

[[noreturn]] void become_child(const ProcessLaunch& launch, const Pipe& out, const Pipe& errors,
                               const Pipe& report) {
  // Output and error go to the pipes' write ends.
  dup2(out.write, STDOUT_FILENO);
  dup2(errors.write, STDERR_FILENO);
  // The report end stays open across exec; its number goes in the environment.
  fcntl(report.write, F_SETFD, 0);
  setenv(REPORT_VARIABLE, std::to_string(report.write).c_str(), 1);
  // Launch variables are applied after the report variable, and an absent value removes its
  // variable.
  for (const auto& [name, value] : launch.env) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  // Code 126 marks a failed directory change, before any exec.
  if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) _exit(126);
  if (launch.argv.empty()) {
    // With no argv the body runs in the fork itself, and returning from it ends the child with
    // code 4.
    launch.body();
    _exit(4);
  }
  std::vector<char*> argv;
  for (const auto& arg : launch.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  // Reached only if execvp fails, and 127 reports the command could not be run.
  _exit(127);
}

// What one read found: data, nothing for now, or end of file or an error.
enum class Read { Some, NothingYet, End };

// Appends what the non-blocking descriptor has now.
Read read_some(int fd, std::string& into) {
  char buffer[4096];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<std::size_t>(n));
    return Read::Some;
  }
  // EAGAIN or EINTR means try again later, while zero bytes or any other error ends this pipe.
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return Read::NothingYet;
  return Read::End;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Spins on done without sleeping or running the main context, for forked bodies.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
  return true;
}

}  // namespace

bool iterate_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Non-blocking, with a short sleep: a blocking iteration could wait past the deadline.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return true;
}

ProcessOutcome run_process(const ProcessLaunch& launch) {
  ProcessOutcome outcome;
  Pipe out = make_pipe(), errors = make_pipe(), report = make_pipe();
  if (out.read < 0 || errors.read < 0 || report.read < 0) {
    outcome.errors = "no pipe for the child";
    return outcome;
  }
  pid_t child = fork();
  if (child == 0) become_child(launch, out, errors, report);
  // The parent closes its write ends, so each read end reaches end of file once the child and
  // whatever it started close theirs.
  for (int fd : {out.write, errors.write, report.write}) close(fd);

  std::string report_text;
  std::array<std::pair<int, std::string*>, 3> open{
      {{out.read, &outcome.out}, {errors.read, &outcome.errors}, {report.read, &report_text}}};
  for (auto& [fd, text] : open) fcntl(fd, F_SETFL, O_NONBLOCK);
  int status = 0;
  bool reaped = false;
  auto read_open = [&] {
    std::array<pollfd, 3> polled{};
    nfds_t count = 0;
    for (auto& [fd, text] : open) {
      if (fd >= 0) polled[count++] = {fd, POLLIN, 0};
    }
    // Waits at most 2 ms for data, so the reap check and the deadline are revisited often.
    poll(polled.data(), count, 2);
    for (auto& [fd, text] : open) {
      if (fd >= 0 && read_some(fd, *text) == Read::End) {
        close(fd);
        fd = -1;
      }
    }
    // waitpid is asked only until it succeeds once, which keeps the status.
    if (!reaped) reaped = waitpid(child, &status, WNOHANG) == child;
    // Done only when the child is reaped and all three pipes have ended.
    return reaped && open[0].first < 0 && open[1].first < 0 && open[2].first < 0;
  };
  // A child that outlives the deadline is killed; a grandchild that still
  // holds an output open is not waited for. A forked child shares the main
  // context's wake-up descriptor with us, so then ours is left alone.
  bool finished = launch.argv.empty() ? wait_until(read_open, launch.timeout)
                                      : iterate_until(read_open, launch.timeout);
  if (!finished) {
    // A reaped child is not killed, while one still running is killed and then waited for.
    if (!reaped) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    for (auto& [fd, text] : open) {
      if (fd < 0) continue;
      // Drains what is already buffered before closing.
      while (read_some(fd, *text) == Read::Some) {
      }
      close(fd);
    }
  }
  // Exited stays false whenever the deadline passed, even if the child itself had exited.
  outcome.exited = finished && WIFEXITED(status);
  // A signal is reported as 128 plus its number, so a SIGKILL at the deadline reads as 137.
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.report = lines_of(report_text);
  return outcome;
}

void report_line(std::string_view line) {
  // The descriptor is read from the environment once, on the first call, and is -1 when the
  // variable is absent.
  static const int fd = [] {
    const char* number = std::getenv(REPORT_VARIABLE);
    return number ? std::atoi(number) : -1;
  }();
  std::string text(line);
  text += '\n';
  // The write result is ignored, so with -1 the line is simply lost.
  [[maybe_unused]] auto written = write(fd, text.data(), text.size());
}

}  // namespace brisca::test
