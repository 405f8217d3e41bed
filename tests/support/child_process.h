// The one way tests run a child process: a program, or a function in a fork
// of the test itself. Its standard output and error and the lines it reports
// are collected until it ends. While a program runs, this process's default
// main context keeps being served, so services of the test answer it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisca::test {

struct ProcessOutcome {
  bool exited = false;              // false: killed by a signal, or ended at the deadline
  int exit_code = -1;               // the exit status, or 128 + the signal that ended it
  std::string out;                  // standard output
  std::string errors;               // standard error
  std::vector<std::string> report;  // the lines the child gave report_line
};

struct ProcessLaunch {
  // The program and its arguments; empty: `body` runs in a fork of this
  // process instead, and the child exits with 4 if it returns.
  std::vector<std::string> argv{};
  std::function<void()> body{};
  // Added to the child's environment; nullopt removes the variable.
  std::map<std::string, std::optional<std::string>> env{};
  std::filesystem::path cwd{};  // empty: ours
  std::chrono::milliseconds timeout{10000};
};

ProcessOutcome run_process(const ProcessLaunch& launch);

// In the child: one line of its report to the parent.
void report_line(std::string_view line);

// Serves the default main context until done() holds or the time is up.
bool iterate_until(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

}  // namespace brisca::test
