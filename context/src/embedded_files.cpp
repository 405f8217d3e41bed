/*
 * Looks up embedded files by key, decompresses their Brotli streams, and assembles script-hash
 * sources and content types for serving. get decompresses on every call and caches nothing.
 */
#include "context/embedded_files.h"

#include <array>

#include <brotli/decode.h>

namespace context {
namespace {

// The whole stream must decode to its end, with nothing after it.
std::optional<std::string> decompress(std::span<const std::uint8_t> stream) {
  // Default allocators; failing to create the decoder is reported like a bad stream.
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;

  std::string plain;
  std::array<std::uint8_t, 16384> chunk;
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  // The loop refills the 16 KiB chunk as long as the decoder reports that its output is full,
  // appending only the bytes written in each pass.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t available_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    plain.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
  }
  BrotliDecoderDestroyInstance(state);

  // A truncated stream stops the loop on a needs-more-input result, and bytes after a complete
  // stream leave available_in non-zero; both yield nullopt.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
  return plain;
}

}  // namespace

std::optional<std::string> EmbeddedFiles::get(std::string_view key) const {
  for (const EmbeddedFile& file : files_) {
    // Keys match exactly and the first hit is decoded; a hit that fails to decode is not retried
    // against later entries.
    if (file.key == key) return decompress(file.stream);
  }
  return std::nullopt;
}

std::vector<std::string> EmbeddedFiles::script_hash_sources(std::string_view key) const {
  std::vector<std::string> sources;
  for (const PageHashes& page : page_hashes_) {
    // If the same key appears more than once, assign lets the last entry win rather than merging
    // them.
    if (page.key == key) sources.assign(page.sources.begin(), page.sources.end());
  }
  sources.insert(sources.end(), global_script_hashes_.begin(), global_script_hashes_.end());
  return sources;
}

std::string content_type_for(std::string_view key) {
  // The extension is taken from the last path segment only, so "/v1.2/app" has none, while
  // "/a/app.min.js" gives "js"; matching is case-sensitive.
  const std::size_t slash = key.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (extension == "html") return "text/html";
  if (extension == "css") return "text/css";
  if (extension == "js" || extension == "mjs") return "text/javascript";
  if (extension == "svg") return "image/svg+xml";
  if (extension == "webp") return "image/webp";
  return "application/octet-stream";
}

}  // namespace context
