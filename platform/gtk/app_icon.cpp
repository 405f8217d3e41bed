#include "app_icon.h"

#include <system_error>

#include <gtk/gtk.h>

#include "gobject_ptr.h"

namespace platform::gtk {

Status install_default_icon(const context::IconImage& icon, const std::string& name,
                            const std::filesystem::path& folder) {
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != std::size_t{icon.width} * icon.height * 4) {
    return error("the window icon has no pixels");
  }
  auto icons = folder / "icons";
  std::error_code failure;
  std::filesystem::create_directories(icons, failure);
  if (failure) return error("cannot create " + icons.string() + ": " + failure.message());

  auto pixels = adopt(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
  auto texture =
      adopt(gdk_memory_texture_new(static_cast<int>(icon.width), static_cast<int>(icon.height),
                                   GDK_MEMORY_R8G8B8A8, pixels.get(), std::size_t{icon.width} * 4));
  // An icon directly in a search path folder is found by name, without a theme.
  auto file = icons / (name + ".png");
  if (!gdk_texture_save_to_png(texture.get(), file.c_str())) {
    return error("cannot write " + file.string());
  }
  auto* theme = gtk_icon_theme_get_for_display(gdk_display_get_default());
  gtk_icon_theme_add_search_path(theme, icons.c_str());
  gtk_window_set_default_icon_name(name.c_str());
  return {};
}

}  // namespace platform::gtk
