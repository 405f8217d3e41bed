/*
 * Builds throwaway XDG data and config folders in which a desktop entry runs the probe in record
 * mode and is the default handler of the given schemes. It also reads back the record file that
 * the probe appends to. env() points a child process at these folders and at the record.
 * recorded() polls that file until enough lines have arrived.
 */
#include "desktop_handlers.h"

#include <sstream>

#include "test_process.h"

namespace brisca::test {

RecordingDesktop::RecordingDesktop(const std::vector<std::string>& recorded_schemes)
    : root_(fresh_folder("desktop")) {
  std::string types;
  // For {"https", "tel"}, MimeType becomes "x-scheme-handler/https;x-scheme-handler/tel;" and each
  // scheme is mapped to recorder.desktop.
  std::string defaults = "[Default Applications]\n";
  for (const auto& scheme : recorded_schemes) {
    types += "x-scheme-handler/" + scheme + ";";
    defaults += "x-scheme-handler/" + scheme + "=recorder.desktop\n";
  }
  // %u is replaced by the opened URL, so each start of the handler appends that URL to the record.
  write_file(data_home() / "applications/recorder.desktop",
             "[Desktop Entry]\nType=Application\nName=Recorder\n"
             "Exec=env BRISCA_PROBE=record BRISCA_PROBE_RECORD=" +
                 (root_ / "record").string() + " " + probe_path() + " %u\nMimeType=" + types +
                 "\n");
  write_file(config_home() / "mimeapps.list", defaults);
}

RecordingDesktop::~RecordingDesktop() { std::filesystem::remove_all(root_); }

std::map<std::string, std::optional<std::string>> RecordingDesktop::env() const {
  return {{"XDG_DATA_HOME", data_home().string()},
          {"XDG_CONFIG_HOME", config_home().string()},
          {"BRISCA_PROBE_RECORD", (root_ / "record").string()}};
}

std::vector<std::string> RecordingDesktop::recorded(std::size_t count) const {
  std::vector<std::string> lines;
  // Re-reads the whole file on each try, so the lines are a fresh snapshot. The result of
  // iterate_until is not checked, so callers compare the size themselves.
  iterate_until([&] {
    lines.clear();
    std::istringstream text(read_file(root_ / "record"));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines.size() >= count;
  });
  return lines;
}

}  // namespace brisca::test
