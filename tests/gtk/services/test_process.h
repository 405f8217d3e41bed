// Folders, files and the probe program, for tests that drive real programs;
// they run them with run_process.
#pragma once

#include <filesystem>
#include <string>

#include "child_process.h"

namespace brisca::test {

// A fresh folder under the test's temporary folder, removed by the caller.
std::filesystem::path fresh_folder(const std::string& name);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);

// The probe program built next to the tests.
std::string probe_path();

}  // namespace brisca::test
