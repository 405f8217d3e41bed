#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/os.h"

namespace platform::os {

std::filesystem::path local_data_dir() {
  // The XDG base directory rules: only an absolute path counts.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') return data;
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : "/tmp";
  }
  return std::filesystem::path(home) / ".local" / "share";
}

}  // namespace platform::os
