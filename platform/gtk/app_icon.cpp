#include "app_icon.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include <gtk/gtk.h>

#include "gobject_ptr.h"

namespace platform::gtk {

namespace {

// Names the pixels the PNG was written from (FNV-1a over size and pixels).
std::string fingerprint(const context::IconImage& icon) {
  std::uint64_t hash = 14695981039346656037ULL;
  auto mix = [&hash](std::uint8_t byte) {
    hash ^= byte;
    hash *= 1099511628211ULL;
  };
  for (std::uint32_t side : {icon.width, icon.height}) {
    for (int shift = 0; shift < 32; shift += 8) mix(static_cast<std::uint8_t>(side >> shift));
  }
  for (std::uint8_t byte : icon.rgba) mix(byte);
  return std::to_string(hash);
}

bool holds(const std::filesystem::path& file, std::string_view text) {
  std::ifstream in(file, std::ios::binary);
  return in && std::string(std::istreambuf_iterator<char>(in), {}) == text;
}

// Encoding and writing the PNG is the costly part of start-up's icon work,
// so it is done only when the pixels differ from the ones it was written from.
[[nodiscard]] Status write_png(const context::IconImage& icon, const std::filesystem::path& file) {
  auto stamp = std::filesystem::path(file).concat(".source");
  const auto wanted = fingerprint(icon);
  if (std::error_code ignored; std::filesystem::exists(file, ignored) && holds(stamp, wanted)) {
    return {};
  }
  auto pixels = adopt(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
  auto texture =
      adopt(gdk_memory_texture_new(static_cast<int>(icon.width), static_cast<int>(icon.height),
                                   GDK_MEMORY_R8G8B8A8, pixels.get(), std::size_t{icon.width} * 4));
  if (!gdk_texture_save_to_png(texture.get(), file.c_str())) {
    return error("cannot write " + file.string());
  }
  // Written after the PNG: a stamp never vouches for a PNG that is not there.
  std::ofstream(stamp, std::ios::binary | std::ios::trunc) << wanted;
  return {};
}

}  // namespace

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

  // An icon directly in a search path folder is found by name, without a theme.
  if (auto written = write_png(icon, icons / (name + ".png")); !written) return written;
  auto* theme = gtk_icon_theme_get_for_display(gdk_display_get_default());
  gtk_icon_theme_add_search_path(theme, icons.c_str());
  gtk_window_set_default_icon_name(name.c_str());
  return {};
}

}  // namespace platform::gtk
