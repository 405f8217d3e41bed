/*
 * Parses the compiled-in shell origin and stops the program when it fails.
 */
#include "config.h"

#include "platform/fatal.h"

namespace brisca {

url::Url shell_origin() {
  auto origin = url::Url::parse(SHELL_ORIGIN);
  if (!origin) platform::fatal("shell origin is a valid URL");
  return *origin;
}

}  // namespace brisca
