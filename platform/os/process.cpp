/*
 * Reads the process's own arguments from /proc/self/cmdline, split at NUL bytes, and the working
 * directory, which is empty when it cannot be read.
 */
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/os.h"

namespace platform::os {

std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> args;
  std::size_t start = 0;
  // The trailing NUL ends the loop without adding an empty argument; an unreadable file gives no
  // arguments.
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.emplace_back(all, start, end - start);
    start = end + 1;
  }
  return args;
}

std::string current_directory() {
  std::error_code ec;
  auto path = std::filesystem::current_path(ec);
  return ec ? std::string() : path.string();
}

}  // namespace platform::os
