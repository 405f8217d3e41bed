/*
 * A plug-in that, when started, installs a process-wide log sink writing each record to standard
 * output and to the app's log file. The file lives under the local data folder, named from the
 * config identifier and the package name. log_plugin is the factory, and the level given to it is
 * handed to log::install together with the sink.
 */
#include <cstdio>
#include <ctime>
#include <memory>

#include "platform/app.h"
#include "platform/backend.h"
#include "platform/log_file.h"
#include "platform/os.h"

namespace platform {

namespace {

// Standard output and the log file, one line per record.
class StdoutAndFileSink final : public log::Sink {
 public:
  explicit StdoutAndFileSink(std::filesystem::path file) : file_(std::move(file)) {}

  void write(log::Level level, std::string_view target, std::string_view message) override {
    std::string line = log::format_line(std::time(nullptr), target, level, message);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Flushing after each line shows records at once even when stdout is a pipe or a file and
    // therefore buffered.
    std::fflush(stdout);
    file_.append(line);
  }

 private:
  log::LogFile file_;
};

class LogPlugin final : public Plugin {
 public:
  explicit LogPlugin(log::Level max_level) : max_level_(max_level) {}

  std::string_view name() const override { return "log"; }

  Status start(App& app) override {
    const auto& ctx = app.context();
    auto path =
        log::log_file_path(os::local_data_dir(), ctx.config_record.identifier, ctx.package.name);
    // The path is fixed once at start, so each later record goes to the same file.
    log::install(std::make_shared<StdoutAndFileSink>(std::move(path)), max_level_);
    return {};
  }

 private:
  log::Level max_level_;
};

}  // namespace

std::unique_ptr<Plugin> log_plugin(log::Level max_level) {
  return std::make_unique<LogPlugin>(max_level);
}

}  // namespace platform
