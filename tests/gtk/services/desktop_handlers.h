// Temporary XDG folders in which the probe is the default handler of some
// URL schemes and records what it is started with.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brisca::test {

class RecordingDesktop {
 public:
  // The probe in record mode becomes the default handler of these schemes.
  explicit RecordingDesktop(const std::vector<std::string>& recorded_schemes = {});
  ~RecordingDesktop();
  RecordingDesktop(const RecordingDesktop&) = delete;
  RecordingDesktop& operator=(const RecordingDesktop&) = delete;

  // XDG folders for a child, and where a started probe records.
  std::map<std::string, std::optional<std::string>> env() const;
  std::filesystem::path data_home() const { return root_ / "data"; }
  std::filesystem::path config_home() const { return root_ / "config"; }
  // Waits until the record holds `count` lines; the lines.
  std::vector<std::string> recorded(std::size_t count) const;

 private:
  std::filesystem::path root_;
};

}  // namespace brisca::test
