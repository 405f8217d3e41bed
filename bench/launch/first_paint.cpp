// Starts a program and watches the X display from outside until its window
// shows the start page's navy background; then, after a settling time, reads
// the resident memory of the program and of its child processes (WebKit's
// web and network processes), and ends them all.
//   brisca-first-paint TITLE SETTLE_MS PROGRAM [ARGS...]
// Prints: paint_ms=<ms> rss_ui_kib=<KiB> rss_all_kib=<KiB>   (paint_ms=-1: never painted)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto GIVE_UP = std::chrono::seconds(60);

Window find_named(Display* display, Window parent, const char* title, int depth) {
  Window root_return, parent_return, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name != nullptr) {
      if (std::strcmp(name, title) == 0) found = children[i];
      XFree(name);
    }
    if (found == 0 && depth > 0) found = find_named(display, children[i], title, depth - 1);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The start page's background: dark, blue over red (the web view's empty
// white and GTK's grey are neither).
bool shows_start_page(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
      attributes.width < 100 || attributes.height < 100) {
    return false;
  }
  const int size = 16;
  XImage* image = XGetImage(display, window, attributes.width / 10, attributes.height / 2, size,
                            size, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  long r = 0, g = 0, b = 0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      unsigned long pixel = XGetPixel(image, x, y);
      r += (pixel >> 16) & 0xff;
      g += (pixel >> 8) & 0xff;
      b += pixel & 0xff;
    }
  }
  XDestroyImage(image);
  const long n = size * size;
  r /= n, g /= n, b /= n;
  return r < 80 && g < 90 && b > r + 15;
}

long rss_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// The process and everything below it.
std::vector<pid_t> process_tree(pid_t top) {
  std::multimap<pid_t, pid_t> children;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* entry = readdir(proc)) {
      pid_t pid = std::atoi(entry->d_name);
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string text((std::istreambuf_iterator<char>(stat)), {});
      auto close = text.rfind(')');
      if (close == std::string::npos) continue;
      char state;
      int parent = 0;
      if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2)
        children.emplace(parent, pid);
    }
    closedir(proc);
  }
  std::vector<pid_t> tree{top};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    auto [first, last] = children.equal_range(tree[i]);
    for (auto it = first; it != last; ++it) tree.push_back(it->second);
  }
  return tree;
}

void end_all(const std::vector<pid_t>& tree, pid_t top) {
  for (pid_t pid : tree) kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(top, nullptr, WNOHANG) == top) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (i == 199) {
      kill(top, SIGKILL);
      waitpid(top, nullptr, 0);
    }
  }
  for (pid_t pid : tree) kill(pid, SIGKILL);
}

// A window can go between finding it and reading it; Xlib's default handler
// would end this program for that.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s TITLE SETTLE_MS PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const char* title = argv[1];
  const auto settle = std::chrono::milliseconds(std::atoi(argv[2]));
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  XSetErrorHandler(ignore_x_errors);

  const auto start = Clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, argv[3], nullptr, nullptr, argv + 3, environ) != 0) {
    std::perror("posix_spawn");
    return 2;
  }
  long paint_ms = -1;
  Window window = 0;
  while (Clock::now() - start < GIVE_UP) {
    if (window == 0) window = find_named(display, DefaultRootWindow(display), title, 2);
    if (window != 0 && shows_start_page(display, window)) {
      paint_ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      break;
    }
    if (waitpid(child, nullptr, WNOHANG) == child) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_for(settle);
  auto tree = process_tree(child);
  long all = 0;
  for (pid_t pid : tree) all += rss_kib(pid);
  std::printf("paint_ms=%ld rss_ui_kib=%ld rss_all_kib=%ld\n", paint_ms, rss_kib(child), all);
  end_all(tree, child);
  XCloseDisplay(display);
  return paint_ms < 0 ? 1 : 0;
}
