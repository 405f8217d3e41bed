#include "web_view_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace platform::gtk {

Result<std::unique_ptr<WebViewEngine>> load_web_view_engine(WebViewHost& host) {
  // Not dlopen's $ORIGIN: under a sanitizer the interceptor is the caller,
  // and its folder is not ours.
  std::error_code failed;
  auto program = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return error("cannot find the program's folder: " + failed.message());
  auto path = program.parent_path() / BRISCA_WEB_VIEW_MODULE;
  // Never closed: the engine's code runs until the process ends.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return error(std::string("cannot load the web view module: ") + dlerror());
  auto factory = reinterpret_cast<WebViewEngineFactory>(dlsym(module, WEB_VIEW_ENGINE_FACTORY));
  if (!factory) {
    return error("the web view module " + path.string() + " has no " + WEB_VIEW_ENGINE_FACTORY);
  }
  return std::unique_ptr<WebViewEngine>(factory(host));
}

}  // namespace platform::gtk
