#include "platform/fatal.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {

void fatal(std::string_view message) {
  std::string line(message);
  line += '\n';
  // Straight to the descriptor: nothing buffered may be lost and no
  // destructor or exit handler may run.
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, data, left);
    if (n <= 0) break;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  std::_Exit(101);
}

}  // namespace platform
