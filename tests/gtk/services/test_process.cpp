/*
 * Test helpers that make a unique temporary folder, read and write whole files as raw bytes, and
 * give the probe program's path fixed at build time.
 */
#include "test_process.h"

#include <glib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace brisca::test {

std::filesystem::path fresh_folder(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  // Falls back to /tmp when TMPDIR is unset; g_mkdtemp fills the trailing XXXXXX in place.
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/" + name + "-XXXXXX";
  return std::filesystem::path(g_mkdtemp(pattern.data()));
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  // Makes missing parent folders first, so writing into a fresh nested path works.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string probe_path() { return BRISCA_PROBE_PATH; }

}  // namespace brisca::test
