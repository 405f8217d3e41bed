#include <dlfcn.h>

#include <system_error>

#include "platform/os.h"

namespace platform::os {

Result<std::filesystem::path> program_file() {
  std::error_code failed;
  auto program = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return error("cannot read /proc/self/exe: " + failed.message());
  return program;
}

Result<void*> module_entry(std::string_view module_file, const char* entry_point) {
  // Not dlopen's $ORIGIN: under a sanitizer the interceptor is the caller,
  // and its folder is not ours.
  auto program = program_file();
  if (!program) return std::unexpected(program.error());
  auto path = program->parent_path() / module_file;
  // Never closed: the module's code runs until the process ends.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return error(dlerror());
  void* entry = dlsym(module, entry_point);
  if (!entry) return error(path.string() + " has no " + entry_point);
  return entry;
}

}  // namespace platform::os
