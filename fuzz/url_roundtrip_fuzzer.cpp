// Parse, serialise, parse again: the second parse must give the same
// serialisation and components (the parser is idempotent). Inputs are tried
// alone and against a base with every component set.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "url/url.h"

namespace {

void fail(const char* what, std::string_view input, const std::string& first,
          const std::string& second) {
  std::fprintf(stderr, "%s\n  input:  %.*s\n  first:  %s\n  second: %s\n", what,
               static_cast<int>(input.size()), input.data(), first.c_str(), second.c_str());
  std::abort();
}

void check_round_trip(std::string_view input, const url::Url* base) {
  auto first = url::Url::parse(input, base);
  if (!first) return;
  auto second = url::Url::parse(first->href());
  if (!second) fail("serialisation does not parse", input, first->href(), second.error().description);
  if (second->href() != first->href()) fail("serialisation changed", input, first->href(), second->href());
  if (second->protocol() != first->protocol() || second->username() != first->username() ||
      second->password() != first->password() || second->host_and_port() != first->host_and_port() ||
      second->pathname() != first->pathname() || second->search() != first->search() ||
      second->hash() != first->hash())
    fail("components changed", input, first->href(), second->href());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const url::Url base = *url::Url::parse("https://user:pw@example.org:8080/a/b/c?q=1#f");
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_round_trip(input, nullptr);
  check_round_trip(input, &base);
  return 0;
}
