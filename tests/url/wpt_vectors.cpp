/*
 * Loads web-platform-tests JSON vectors and tallies pass, fail and skip counts for one vector
 * file. load_wpt reads the raw file and rewrites lone UTF-16 surrogate escapes in the JSON text
 * before handing it to nlohmann-json. A Tally is built with its skip list, fed one record() per
 * case, then closed with finish(), which prints the counts and turns them into gtest expectations.
 */
#include "wpt_vectors.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include <gtest/gtest.h>

namespace url_test {
namespace {

// Reads four hex digits at `at`; yields 0 when fewer than four characters remain.
unsigned hex4(const std::string& text, std::size_t at) {
  if (at + 4 > text.size()) return 0;
  return static_cast<unsigned>(std::stoul(text.substr(at, 4), nullptr, 16));
}

bool is_escape_u(const std::string& text, std::size_t at) {
  return at + 6 <= text.size() && text[at] == '\\' && text[at + 1] == 'u';
}

// Works on the JSON source text, not decoded strings, so escapes are recognised by their backslash
// form.
std::string replace_lone_surrogates(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    if (!is_escape_u(text, i)) {  // another escape: copy it whole
      out.append(text, i, 2);
      ++i;
      continue;
    }
    const unsigned unit = hex4(text, i + 2);
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    // A high surrogate directly followed by a low one is a valid pair and is kept as all 12
    // characters.
    if (high && is_escape_u(text, i + 6)) {
      const unsigned next = hex4(text, i + 8);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out.append(text, i, 12);
        i += 11;
        continue;
      }
    }
    if (high || low)
      out += "\\uFFFD";
    else
      out.append(text, i, 6);
    i += 5;
  }
  return out;
}

}  // namespace

nlohmann::json load_wpt(const std::string& name) {
  const std::string path = std::string(BRISCA_WPT_DIR) + "/" + name;
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(replace_lone_surrogates(text.str()));
}

Tally::Tally(std::string file, std::map<std::string, std::string> skips)
    : file_(std::move(file)), skips_(std::move(skips)) {}

void Tally::record(const std::string& key, bool ok, const std::string& detail) {
  // Skip-listed cases count as skipped whatever their result, but one that passes still fails the
  // test so the list gets pruned.
  if (skips_.contains(key)) {
    ++skipped_;
    if (ok) ADD_FAILURE() << file_ << ": skip-listed case now passes, remove it: " << key;
    return;
  }
  if (ok) {
    ++passed_;
    return;
  }
  ++failed_;
  ADD_FAILURE() << file_ << ": " << key << "\n" << detail;
}

void Tally::finish() {
  std::cout << file_ << ": " << passed_ << " passed, " << failed_ << " failed";
  if (skipped_ > 0) std::cout << ", " << skipped_ << " skipped";
  std::cout << std::endl;
  EXPECT_EQ(failed_, 0);
  // Guards against a run that recorded nothing, for example an empty or wrongly named vector file.
  EXPECT_GT(passed_, 0);
}

}  // namespace url_test
