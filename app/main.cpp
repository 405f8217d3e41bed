// The program holds the single-instance election with nothing but the C++
// runtime loaded, so a second copy hands over and ends within milliseconds;
// only the first copy loads the shell and its toolkit, from the module beside
// the program.
#include <string>

#include "context/application_identifier.h"
#include "instance_files.h"
#include "platform/fatal.h"
#include "platform/os.h"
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

  auto run = platform::os::module_entry(BRISCA_SHELL_MODULE, brisca::SHELL_MODULE_ENTRY);
  if (!run) platform::fatal("cannot load the shell module: " + run.error());
  reinterpret_cast<brisca::ShellModuleEntry>(*run)(lock, socket);
}
