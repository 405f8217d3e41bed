// Child processes and the main loop, for tests that drive real programs.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brisca::test {

struct ProcessOutcome {
  bool exited = false;  // false: killed, or still running at the deadline
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

struct ProcessLaunch {
  std::vector<std::string> argv;
  // Added to this process's environment; nullopt removes the variable.
  std::map<std::string, std::optional<std::string>> env;
  std::filesystem::path cwd;  // empty: ours
  std::chrono::milliseconds timeout{10000};
};

// Runs the process to its end while the default main context keeps being
// served, so services of this process answer the child meanwhile.
ProcessOutcome run_process(const ProcessLaunch& launch);

// Serves the default main context until done() holds or the time is up.
bool iterate_until(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// A fresh folder under the test's temporary folder, removed by the caller.
std::filesystem::path fresh_folder(const std::string& name);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);

// The probe program built next to the tests.
std::string probe_path();

}  // namespace brisca::test
