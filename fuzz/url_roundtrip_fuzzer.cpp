// Parse, serialise, parse again: the second parse must give the same
// serialisation and components (the parser is idempotent). Inputs are tried
// alone and against a base with every component set, and as the value of a
// setter on such a URL, whose result must round-trip too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "url/url.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view input, const std::string& first,
                       const std::string& second) {
  std::fprintf(stderr, "%s\n  input:  %.*s\n  first:  %s\n  second: %s\n", what,
               static_cast<int>(input.size()), input.data(), first.c_str(), second.c_str());
  std::abort();
}

void check_reparse(std::string_view input, const url::Url& first) {
  auto second = url::Url::parse(first.href());
  if (!second)
    fail("serialisation does not parse", input, first.href(), second.error().description);
  if (second->href() != first.href())
    fail("serialisation changed", input, first.href(), second->href());
  if (second->protocol() != first.protocol() || second->username() != first.username() ||
      second->password() != first.password() || second->host_and_port() != first.host_and_port() ||
      second->pathname() != first.pathname() || second->search() != first.search() ||
      second->hash() != first.hash())
    fail("components changed", input, first.href(), second->href());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const url::Url base = *url::Url::parse("https://user:pw@example.org:8080/a/b/c?q=1#f");
  static const url::Url custom = *url::Url::parse("sc://user@host:1/a/b?q#f");
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const url::Url* b : {static_cast<const url::Url*>(nullptr), &base}) {
    if (auto parsed = url::Url::parse(input, b)) check_reparse(input, *parsed);
  }
  // The first byte picks a setter and a URL, the rest is the value.
  if (input.empty()) return 0;
  static constexpr void (url::Url::*SETTERS[])(std::string_view) = {
      &url::Url::set_protocol, &url::Url::set_username, &url::Url::set_password,
      &url::Url::set_host,     &url::Url::set_hostname, &url::Url::set_port,
      &url::Url::set_pathname, &url::Url::set_search,   &url::Url::set_hash};
  const unsigned pick = data[0];
  url::Url changed = pick & 0x80 ? custom : base;
  (changed.*SETTERS[(pick & 0x7F) % std::size(SETTERS)])(input.substr(1));
  check_reparse(input, changed);
  return 0;
}
