/*
 * Checks the embedded start-page table: each file matches its source on disk, keys match only
 * exactly, damaged brotli streams give no file, script hash sources come back in the right shape
 * and order, and content types are chosen by extension. The start-page tests share the build's
 * table from embedded_start_page(); the stream and hash-order tests build their own small tables
 * from local arrays.
 */
#include <brisca/build_config.h>
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "context/embedded_files.h"
#include "origin_literal.h"

namespace context {
namespace {

// The size assertion below ties the table to exactly these six files, so a file added to or
// dropped from the table fails the test.
const char* const START_PAGE_FILES[] = {"index.html",     "boot.js",          "boot.css",
                                        "logo-white.svg", "interchange.webp", "boot.test.mjs"};

std::string read_source(const std::string& name) {
  // The file is read in binary so the bytes compare exactly; a file that fails to open fails the
  // test and reads as empty.
  std::ifstream in(std::filesystem::path(BRISCA_START_PAGE_DIR) / name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(EmbeddedFiles, EveryLookupYieldsTheSourceFile) {
  const EmbeddedFiles& table = embedded_start_page();
  ASSERT_EQ(table.files().size(), std::size(START_PAGE_FILES));
  for (const std::string name : START_PAGE_FILES) {
    SCOPED_TRACE(name);
    std::string expected = read_source(name);
    // The build writes the configured origin into boot.js.
    if (name == "boot.js") {
      // The embedded boot.js differs from the source by its origin literal, so the same change is
      // applied to the expected text.
      auto set = tools::set_origin_literal(expected, brisca::build::SHELL_ORIGIN);
      ASSERT_TRUE(set.has_value()) << set.error();
      expected = *set;
    }
    const std::optional<std::string> file = table.get("/" + name);
    ASSERT_TRUE(file.has_value());
    // The size comparison gives a short failure message; the whole-text comparison goes through
    // EXPECT_TRUE so a mismatch does not print both files.
    EXPECT_EQ(file->size(), expected.size());
    EXPECT_TRUE(*file == expected);
  }
}

TEST(EmbeddedFiles, BootScriptNamesTheConfiguredOrigin) {
  const std::optional<std::string> script = embedded_start_page().get("/boot.js");
  ASSERT_TRUE(script.has_value());
  EXPECT_NE(script->find("const ORIGIN = \"" + std::string(brisca::build::SHELL_ORIGIN) + "\";\n"),
            std::string::npos);
}

TEST(EmbeddedFiles, KeysAreExact) {
  const EmbeddedFiles& table = embedded_start_page();
  // A miss is expected for a missing leading slash, a change of case, a doubled slash, a trailing
  // space or slash, the root, the empty key, a directory prefix and a shorter extension.
  for (const char* key : {"index.html", "boot.js", "/Index.html", "/index.HTML", "/BOOT.JS",
                          "/Boot.css", "//index.html", "/index.html ", "/index.html/", "/", "",
                          "/missing.html", "/bootstrap/index.html", "/index.htm"}) {
    EXPECT_FALSE(table.get(key).has_value()) << key;
  }
  // A 12-byte key, "/index.html" followed by a NUL, must not match the 11-byte key.
  EXPECT_FALSE(table.get(std::string_view("/index.html\0", 12)).has_value());
}

std::vector<std::uint8_t> compress(std::string_view plain) {
  // The encoder writes the real size back; the buffer is then cut to it.
  std::vector<std::uint8_t> stream(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
  std::size_t size = stream.size();
  EXPECT_TRUE(BrotliEncoderCompress(
      BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, plain.size(),
      reinterpret_cast<const std::uint8_t*>(plain.data()), &size, stream.data()));
  stream.resize(size);
  return stream;
}

TEST(EmbeddedFiles, CorruptStreamYieldsNoFile) {
  const std::string plain(5000, 'x');
  const std::vector<std::uint8_t> good = compress(plain + "the end");
  // Cut three bytes off the end, add one zero byte after the end, use six bytes that are not a
  // stream, or give no bytes at all: each must give no file.
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 3);
  std::vector<std::uint8_t> trailing = good;
  trailing.push_back(0);
  const std::vector<std::uint8_t> garbage = {0xff, 0xff, 0xff, 0xff, 0x12, 0x34};
  const std::vector<std::uint8_t> empty;

  const EmbeddedFile files[] = {{"/good", good},
                                {"/truncated", truncated},
                                {"/trailing", trailing},
                                {"/garbage", garbage},
                                {"/empty", empty}};
  const EmbeddedFiles table(files, {}, {});
  // Only the intact stream decodes, back to the full 5007-byte text.
  EXPECT_EQ(table.get("/good"), plain + "the end");
  for (const char* key : {"/truncated", "/trailing", "/garbage", "/empty"}) {
    EXPECT_FALSE(table.get(key).has_value()) << key;
  }
}

TEST(EmbeddedFiles, ScriptHashSources) {
  const EmbeddedFiles& table = embedded_start_page();
  const std::vector<std::string> index = table.script_hash_sources("/index.html");
  ASSERT_EQ(index.size(), 2u);
  EXPECT_NE(index[0], index[1]);
  for (const std::string& source : index) {
    // 53 = 8 for "'sha256-", 44 base64 characters of a 32-byte digest ending in "=", and the
    // closing quote.
    EXPECT_EQ(source.size(), 53u) << source;
    EXPECT_TRUE(source.starts_with("'sha256-")) << source;
    EXPECT_TRUE(source.ends_with("='")) << source;
  }
  for (const char* key : {"/boot.js", "/unknown.html", "index.html", ""}) {
    // Every other key, known or not, even empty, gets the same two sources as /index.html.
    EXPECT_EQ(table.script_hash_sources(key), index) << key;
  }
}

TEST(EmbeddedFiles, PageHashesComeBeforeTheGlobalOnes) {
  const std::string_view globals[] = {"'g1'", "'g2'"};
  const std::string_view own[] = {"'own'"};
  // Example: "/a.html" gets 'own' followed by 'g1' and 'g2'; "/b.html", with an empty list, gets
  // only the two global sources.
  const PageHashes pages[] = {{"/a.html", own}, {"/b.html", {}}};
  const EmbeddedFiles table({}, globals, pages);
  EXPECT_EQ(table.script_hash_sources("/a.html"),
            (std::vector<std::string>{"'own'", "'g1'", "'g2'"}));
  EXPECT_EQ(table.script_hash_sources("/b.html"), (std::vector<std::string>{"'g1'", "'g2'"}));
}

TEST(ContentType, ByExtension) {
  // Types follow the final extension, case-sensitively, with .mjs treated as JavaScript. An
  // unknown or uppercase extension, a name with no extension, an extension on a directory part,
  // and the empty key all fall back to application/octet-stream.
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/boot.css", "text/css"},
      {"/boot.js", "text/javascript"},
      {"/boot.test.mjs", "text/javascript"},
      {"/logo-white.svg", "image/svg+xml"},
      {"/interchange.webp", "image/webp"},
      {"/data.json", "application/octet-stream"},
      {"/index.HTML", "application/octet-stream"},
      {"/html", "application/octet-stream"},
      {"/dir.html/file", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(content_type_for(key), type) << key;
}

}  // namespace
}  // namespace context
