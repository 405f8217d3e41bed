/*
 * Checks made before a window is created: the label must not belong to an existing window, and the
 * start address is resolved against a base address.
 */
#include "platform/new_window.h"

#include <fmt/format.h>

#include "platform/app.h"

namespace platform {

Status check_label_free(App& app, std::string_view label) {
  if (!app.get_window(label)) return {};
  return error(fmt::format("a window with the label `{}` already exists", label));
}

Result<url::Url> resolve_start_address(std::string_view start_address, std::string_view base) {
  auto base_url = url::Url::parse(base);
  // When the base does not parse, the start address is parsed on its own, so an absolute address
  // still resolves while a relative one fails.
  auto start = url::Url::parse(start_address, base_url ? &*base_url : nullptr);
  if (!start) return error("invalid start address: " + start.error().description);
  return std::move(*start);
}

}  // namespace platform
