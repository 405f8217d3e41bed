#include "config_record.h"

namespace context {

// Every value in the documented order; nothing here can fail but the heap.
ShellContext application_context(const EmbeddedFiles& embedded_files) {
  ConfigRecord record = configuration_record();
  std::optional<IconImage> window_icon = default_window_icon(system_icon_source());
  PackageDetails package = package_details();
  AccessTable access_table = resolve_access_table();
  return ShellContext{std::move(record), std::move(package), std::move(window_icon),
                      std::move(access_table), &embedded_files};
}

ShellContext build_context_on_thread(const EmbeddedFiles& embedded_files) {
  return application_context(embedded_files);
}

}  // namespace context
