// Links of the shell's scheme from any source: as a launch argument, inside an
// announcement, or an announcement itself. Nothing may crash, a Directory
// route stays one path on the product's origin, and every address that would
// reach the browser lies on the transport-management origin.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "links.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view link, const std::string& result) {
  std::fprintf(stderr, "%s\n  link:   %.*s\n  result: %s\n", what, static_cast<int>(link.size()),
               link.data(), result.c_str());
  std::abort();
}

void check_link(std::string_view link) {
  static const url::Origin tms = url::Url::parse(brisca::links::TMS_ORIGIN)->origin();
  if (auto route = brisca::links::parse_directory_link(link)) {
    if (!route->route.starts_with('/') || route->route.starts_with("//")) {
      fail("a Directory route that is not one path", link, route->route);
    }
  }
  if (auto target = brisca::links::tms_link_target(link)) {
    if (!(target->origin() == tms))
      fail("a transport-management address elsewhere", link, target->href());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_link(input);
  if (auto urls = brisca::links::read_deep_link_announcement(input)) {
    for (const auto& link : *urls) check_link(link.href());
  }
  // The input as the one link of a well-formed announcement.
  auto wrapped = nlohmann::json::array({std::string(input)})
                     .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (auto urls = brisca::links::read_deep_link_announcement(wrapped)) {
    for (const auto& link : *urls) check_link(link.href());
  }
  return 0;
}
