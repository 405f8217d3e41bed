#include "shell_module.h"

#include "lib.h"
#include "single_instance.h"

extern "C" [[gnu::visibility("default")]] void brisca_directory_run(int instance_lock) {
  if (instance_lock >= 0) platform::gtk::adopt_instance_lock(instance_lock);
  brisca::run();
}
