// The application's default window icon. GTK 4 takes icons by name only, so
// the context's RGBA icon is written as a PNG into a private icon folder
// that is added to the display's icon theme. A stamp beside the PNG names the
// pixels it holds, so a start with the same icon writes nothing.
#pragma once

#include <filesystem>

#include "context/shell_context.h"
#include "platform/result.h"

namespace platform::gtk {

// Needs the display (after GTK start-up). `folder` is the app's own data folder.
[[nodiscard]] Status install_default_icon(const context::IconImage& icon, const std::string& name,
                                          const std::filesystem::path& folder);

}  // namespace platform::gtk
