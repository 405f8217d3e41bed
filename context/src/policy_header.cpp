#include "context/shell_context.h"

namespace context {

// Directives in name order, "; " between them; the page's hash sources go
// after script-src's own sources.
std::string policy_header(const ShellContext& context, std::string_view key) {
  if (!context.config_record.content_security_policy) return {};
  std::map<std::string, std::string> directives = *context.config_record.content_security_policy;

  if (context.embedded_files != nullptr) {
    std::string& script_src = directives["script-src"];
    for (const std::string& source : context.embedded_files->script_hash_sources(key)) {
      if (!script_src.empty()) script_src += ' ';
      script_src += source;
    }
  }

  std::string header;
  for (const auto& [name, sources] : directives) {
    if (!header.empty()) header += "; ";
    header += name;
    if (!sources.empty()) header += ' ' + sources;
  }
  return header;
}

}  // namespace context
