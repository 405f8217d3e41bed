// The program holds the single-instance election with nothing but the C++
// runtime loaded, so a second copy hands over and ends within milliseconds;
// only the first copy loads the shell and its toolkit, from the module beside
// the program.
#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "context/application_identifier.h"
#include "instance_files.h"
#include "platform/fatal.h"
#include "second_copy.h"
#include "shell_module.h"

int main() {
  // An election that cannot be held here is held again by the shell, which
  // reports why it failed. Second copies started from now on queue up on the
  // socket while the shell loads.
  int lock = -1;
  int socket = -1;
  if (auto files = platform::gtk::instance_files(context::APPLICATION_IDENTIFIER)) {
    if (auto won = platform::gtk::win_election_or_hand_over(*files)) {
      lock = *won;
      socket = platform::gtk::listen_for_hand_overs(files->socket).value_or(-1);
    }
  }

  // Not dlopen's $ORIGIN: under a sanitizer the interceptor is the caller,
  // and its folder is not ours.
  std::error_code failed;
  auto program = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) platform::fatal("cannot find the program's folder: " + failed.message());
  auto path = program.parent_path() / BRISCA_SHELL_MODULE;
  // Never closed: the shell runs until the process ends.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) platform::fatal(std::string("cannot load the shell module: ") + dlerror());
  auto run = reinterpret_cast<brisca::ShellModuleEntry>(dlsym(module, brisca::SHELL_MODULE_ENTRY));
  if (!run)
    platform::fatal("the shell module " + path.string() + " has no " + brisca::SHELL_MODULE_ENTRY);
  run(lock, socket);
}
