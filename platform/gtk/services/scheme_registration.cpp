#include "scheme_registration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include <fmt/format.h>

#include "mimeapps_list.h"

namespace platform::gtk {
namespace {

// The value escapes of a desktop entry's string type.
std::string escaped_value(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::optional<std::string> read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Through a temporary file in the same folder and rename(), so a reader never
// sees half a file.
[[nodiscard]] Status write_atomically(const std::filesystem::path& path, std::string_view text) {
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  std::string temporary = path.string() + ".XXXXXX";
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  int code = errno;
  if (fd >= 0) {
    std::size_t written = 0;
    while (written < text.size()) {
      ssize_t n = ::write(fd, text.data() + written, text.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    bool complete = written == text.size() && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    code = errno;
    ::close(fd);
    if (complete && ::rename(temporary.c_str(), path.c_str()) == 0) return {};
    if (complete) code = errno;
    ::unlink(temporary.c_str());
  }
  return error(fmt::format("could not write {}: {}", path.string(), std::strerror(code)));
}

// A file kept as a symbolic link (dotfile managers do that) stays one: the
// link's target is what gets rewritten.
[[nodiscard]] Status write_if_changed(const std::filesystem::path& path, std::string_view text) {
  std::error_code failed;
  auto target =
      std::filesystem::is_symlink(path, failed) ? std::filesystem::canonical(path, failed) : path;
  if (failed) target = path;
  if (auto current = read_text(target); current && *current == text) return {};
  return write_atomically(target, text);
}

}  // namespace

std::string desktop_exec_argument(std::string_view argument) {
  // A plain path stays unquoted: launchers with a simple Exec parser (such as
  // xdg-open's generic one) then find the program too.
  auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._+-,:@").find(c) != std::string_view::npos;
  };
  if (!argument.empty() && std::all_of(argument.begin(), argument.end(), plain)) {
    return std::string(argument);
  }
  // Inside double quotes, ", `, $ and \ take a backslash; % is doubled as a
  // field code would be read otherwise. The value escapes come on top.
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return escaped_value(quoted);
}

std::string desktop_entry_text(const SchemeRegistration& registration) {
  std::string mime_types;
  for (const auto& scheme : registration.schemes) mime_types += "x-scheme-handler/" + scheme + ";";
  // NoDisplay: the entry exists to receive links; the program's launcher is
  // the package's own entry.
  return fmt::format(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name={}\n"
      "Exec={} %u\n"
      "Terminal=false\n"
      "NoDisplay=true\n"
      "MimeType={}\n",
      escaped_value(registration.product_name),
      desktop_exec_argument(registration.program.string()), mime_types);
}

Status register_schemes(const SchemeRegistration& registration) {
  const std::string desktop_id = registration.identifier + ".desktop";
  auto entry = registration.data_home / "applications" / desktop_id;
  if (auto written = write_if_changed(entry, desktop_entry_text(registration)); !written) {
    return written;
  }

  auto list = registration.config_home / "mimeapps.list";
  std::string current;
  if (auto text = read_text(list)) {
    current = std::move(*text);
  } else if (std::error_code exists; std::filesystem::exists(list, exists)) {
    return error(fmt::format("could not read {}", list.string()));
  }
  std::vector<DefaultHandler> handlers;
  handlers.reserve(registration.schemes.size());
  for (const auto& scheme : registration.schemes) {
    handlers.emplace_back("x-scheme-handler/" + scheme, desktop_id);
  }
  return write_if_changed(list, with_default_handlers(current, handlers));
}

}  // namespace platform::gtk
