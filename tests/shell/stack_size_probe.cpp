/*
 * Records, in call order, each stack size passed to pthread_attr_setstacksize into one
 * process-wide vector, through a wrapped entry point that then forwards to the real call.
 */
#include "stack_size_probe.h"

#include <pthread.h>

namespace brisca::testing {

std::vector<std::size_t>& requested_stack_sizes() {
  static std::vector<std::size_t> sizes;
  return sizes;
}

}  // namespace brisca::testing

extern "C" int __real_pthread_attr_setstacksize(pthread_attr_t* attr, std::size_t size);

extern "C" int __wrap_pthread_attr_setstacksize(pthread_attr_t* attr, std::size_t size) {
  brisca::testing::requested_stack_sizes().push_back(size);
  return __real_pthread_attr_setstacksize(attr, size);
}
