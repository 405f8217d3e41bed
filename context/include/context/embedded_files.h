// The table of embedded start-page files: one Brotli stream per file,
// generated at build time from the front-end directory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace context {

struct EmbeddedFile {
  std::string_view key;                  // "/index.html"
  std::span<const std::uint8_t> stream;  // one complete Brotli stream
};

struct PageHashes {
  std::string_view key;
  std::span<const std::string_view> sources;
};

class EmbeddedFiles {
 public:
  constexpr EmbeddedFiles(std::span<const EmbeddedFile> files,
                          std::span<const std::string_view> global_script_hashes,
                          std::span<const PageHashes> page_hashes)
      : files_(files), global_script_hashes_(global_script_hashes), page_hashes_(page_hashes) {}

  // Plain bytes of the file under exactly this key; nullopt when the key is
  // absent or its stream does not decompress.
  std::optional<std::string> get(std::string_view key) const;
  // The page's own hash sources followed by the two global script hashes.
  std::vector<std::string> script_hash_sources(std::string_view key) const;

  std::span<const EmbeddedFile> files() const { return files_; }

 private:
  std::span<const EmbeddedFile> files_;
  std::span<const std::string_view> global_script_hashes_;
  std::span<const PageHashes> page_hashes_;
};

// The program's own table (generated).
const EmbeddedFiles& embedded_start_page();

// Content type of a served file, by its extension.
std::string content_type_for(std::string_view key);

}  // namespace context
