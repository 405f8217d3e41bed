// Thin operating-system services with no toolkit behind them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"

namespace platform::os {

// Starts a thread with the given stack size and name and waits for it.
// The error is the debug text of the operating system's error.
Status run_on_thread(const std::string& name, std::size_t stack_size, std::function<void()> body);

// This process's arguments (program path first) and working directory.
std::vector<std::string> process_arguments();
std::string current_directory();

// The user's local application-data folder ($XDG_DATA_HOME, else ~/.local/share).
std::filesystem::path local_data_dir();

// A bitmap of 32-bit pixels in B, G, R, A byte order, rows top-down.
struct Bitmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bgra;
};

struct IconBitmaps {
  std::optional<Bitmap> color;  // absent for a monochrome icon
  Bitmap mask;                  // AND mask, one pixel per 4 bytes: 0 opaque, non-zero transparent
};

// Standard icon size; a value below 1 means "unknown".
int system_icon_size();
// Loads the executable's icon resource at the given size; nullopt when it cannot.
// The executable carries one icon, the application icon 32512, as an ICO file
// linked in from the brisca_executable_icon object library.
std::optional<IconBitmaps> load_executable_icon(std::uint32_t resource_id, int width, int height);

// The image of an ICO file at the given size, scaled from the nearest image
// when none has that size. Only bitmap images (colour bitmap followed by the
// AND mask) are read; a 1-bit image is a monochrome icon.
std::optional<IconBitmaps> decode_ico(std::span<const std::uint8_t> file, int width, int height);

}  // namespace platform::os
