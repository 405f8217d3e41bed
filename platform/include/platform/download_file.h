// Where a download is saved and under which name: in the user's download
// folder, under the page's suggested name made safe, never over a file that
// is already there.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform::os {

// Longest file name made, in bytes, before numbering; the numbered form of
// it still fits the usual 255-byte limit of a file name.
inline constexpr std::size_t DOWNLOAD_NAME_MAX = 200;
// Name given when nothing usable is left of the suggested one.
inline constexpr std::string_view FALLBACK_DOWNLOAD_NAME = "download";

// The suggested name as a plain file name: only its last path part, every
// control character, invalid UTF-8 byte and direction mark, override or
// isolate replaced by "_", no leading dots, no surrounding spaces or trailing
// dots, at most DOWNLOAD_NAME_MAX bytes with its extension kept.
std::string safe_download_name(std::string_view suggested);

// The name to try at the given attempt: the name itself at 0, then
// "stem (n).ext". The extension runs from the last dot and has at most 20
// bytes; a longer one is part of the stem.
std::string numbered_name(std::string_view name, unsigned attempt);

// The user's download folder, given the one the desktop's user folders name
// (if any) and the home folder: the named one when it is absolute and not the
// home folder itself (which marks it unset), else home/Downloads.
std::filesystem::path download_folder(const std::optional<std::filesystem::path>& named,
                                      const std::filesystem::path& home);

// Creates the folder when missing and in it a new empty file under the first
// free numbered form of the name, created exclusively so that no existing
// file or link is ever opened. The path of the file made.
[[nodiscard]] Result<std::filesystem::path> create_download_file(
    const std::filesystem::path& folder, std::string_view name);

}  // namespace platform::os
