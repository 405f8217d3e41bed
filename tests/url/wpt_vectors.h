// Loading the web-platform-tests vectors and tallying a conformance run.
#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace url_test {

// Reads BRISCA_WPT_DIR/<name>. Lone UTF-16 surrogate escapes, which
// nlohmann-json refuses, are read as U+FFFD (what a browser makes of them).
nlohmann::json load_wpt(const std::string& name);

// Counts the cases of one vector file against a skip list (case key -> why).
// A failing case outside the list fails the test; so does a listed case that
// passes, so the list cannot go stale.
class Tally {
 public:
  Tally(std::string file, std::map<std::string, std::string> skips);
  // Records one case; detail says what differed when ok is false.
  void record(const std::string& key, bool ok, const std::string& detail = {});
  // Records a failing case that a test-specific rule excuses.
  void skip() { ++skipped_; }
  // Prints "<file>: N passed, M failed[, K skipped]" and checks the counts.
  void finish();

 private:
  std::string file_;
  std::map<std::string, std::string> skips_;
  int passed_ = 0, failed_ = 0, skipped_ = 0;
};

}  // namespace url_test
