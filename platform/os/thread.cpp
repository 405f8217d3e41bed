#include <pthread.h>

#include <fmt/format.h>
#include <cstring>
#include <memory>

#include "platform/os.h"

namespace platform::os {

namespace {

std::string os_error_text(int code) {
  return fmt::format("Os {{ code: {}, message: \"{}\" }}", code, std::strerror(code));
}

void* thread_main(void* arg) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  (*body)();
  return nullptr;
}

}  // namespace

// std::thread cannot set a stack size, so this goes to pthreads directly.
Status run_on_thread(const std::string& name, std::size_t stack_size, std::function<void()> body) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return error(os_error_text(rc));
  int rc = pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread{};
  auto* arg = new std::function<void()>(std::move(body));
  if (rc == 0) rc = pthread_create(&thread, &attr, thread_main, arg);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete arg;
    return error(os_error_text(rc));
  }
  // Thread names are limited to 15 bytes; a longer one is cut.
  pthread_setname_np(thread, name.substr(0, 15).c_str());
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace platform::os
