// Prints what the local asset origin answers for every embedded start-page
// file, as one JSON object keyed by path: {"status", "headers", "body"}, the
// body in base64. The browser tests serve exactly these answers.
#include <openssl/evp.h>

#include <iostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "context/shell_context.h"
#include "platform/local_assets.h"

namespace {

std::string base64(std::string_view bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

int main() {
  const context::ShellContext shell = context::application_context(context::embedded_start_page());
  nlohmann::json answers = nlohmann::json::object();
  for (const context::EmbeddedFile& file : shell.embedded_files->files()) {
    platform::AssetResponse response = platform::serve_local_asset(shell, file.key);
    answers[std::string(file.key)] = {
        {"status", response.status},
        {"headers", response.headers},
        {"body", base64(response.body)},
    };
  }
  std::cout << answers.dump() << '\n';
  return std::cout.good() ? 0 : 1;
}
