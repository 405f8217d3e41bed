#include "test_process.h"

#include <gio/gio.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace brisca::test {

bool iterate_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Non-blocking, with a short sleep: a blocking iteration could wait past the deadline.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return true;
}

ProcessOutcome run_process(const ProcessLaunch& launch) {
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
      G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE));
  for (const auto& [name, value] : launch.env) {
    if (value) {
      g_subprocess_launcher_setenv(launcher, name.c_str(), value->c_str(), TRUE);
    } else {
      g_subprocess_launcher_unsetenv(launcher, name.c_str());
    }
  }
  if (!launch.cwd.empty()) g_subprocess_launcher_set_cwd(launcher, launch.cwd.c_str());
  std::vector<const char*> argv;
  for (const auto& arg : launch.argv) argv.push_back(arg.c_str());
  argv.push_back(nullptr);

  ProcessOutcome outcome;
  GError* failure = nullptr;
  GSubprocess* child = g_subprocess_launcher_spawnv(launcher, argv.data(), &failure);
  g_object_unref(launcher);
  if (child == nullptr) {
    outcome.out = failure->message;
    g_error_free(failure);
    return outcome;
  }

  // On the heap: a reply that comes after this function gave up must find
  // it, not a dead stack frame. Whichever side is last frees it.
  struct Pending {
    bool done = false;
    bool abandoned = false;
    char* out = nullptr;
    char* err = nullptr;
  };
  auto* pending = new Pending;
  GCancellable* cancel = g_cancellable_new();
  g_subprocess_communicate_utf8_async(
      child, nullptr, cancel,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &p->out, &p->err,
                                             nullptr);
        if (p->abandoned) {
          g_free(p->out);
          g_free(p->err);
          delete p;
          return;
        }
        p->done = true;
      },
      pending);
  bool finished = iterate_until([&] { return pending->done; }, launch.timeout);
  if (!finished) {
    g_subprocess_force_exit(child);
    // A grandchild may still hold the pipe open: stop reading it.
    g_cancellable_cancel(cancel);
    iterate_until([&] { return pending->done; });
  }
  g_object_unref(cancel);
  g_subprocess_wait(child, nullptr, nullptr);
  if (pending->done) {
    if (pending->out != nullptr) outcome.out = pending->out;
    if (pending->err != nullptr) outcome.err = pending->err;
    g_free(pending->out);
    g_free(pending->err);
    delete pending;
  } else {
    pending->abandoned = true;
  }
  outcome.exited = finished && g_subprocess_get_if_exited(child);
  if (outcome.exited) outcome.exit_code = g_subprocess_get_exit_status(child);
  g_object_unref(child);
  return outcome;
}

std::filesystem::path fresh_folder(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/" + name + "-XXXXXX";
  return std::filesystem::path(g_mkdtemp(pattern.data()));
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string probe_path() { return BRISCA_PROBE_PATH; }

}  // namespace brisca::test
