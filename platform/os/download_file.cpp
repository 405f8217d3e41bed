/*
 * Turns a suggested download name into a single file name and reserves a new file for it in a
 * folder. safe_download_name strips any path, replaces malformed UTF-8 and unwanted characters
 * with underscores, trims dots and spaces and bounds the length. create_download_file then tries
 * numbered_name variants until an exclusive create succeeds, and download_folder chooses the
 * folder from an optional named path and the home folder.
 */
#include "platform/download_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>

namespace platform::os {

namespace {

// Past this many taken names something is wrong with the folder.
constexpr unsigned MAX_ATTEMPTS = 10000;
// An extension longer than this is part of the name, not a type.
constexpr std::size_t MAX_EXTENSION = 20;

// The code point of the well-formed UTF-8 sequence at the start of text and
// its length, or nothing.
std::optional<std::pair<char32_t, std::size_t>> decode(std::string_view text) {
  // Callers pass non-empty text; a lead byte below 0x80 is one ASCII byte.
  const auto lead = static_cast<std::uint8_t>(text[0]);
  if (lead < 0x80) return std::pair{char32_t{lead}, std::size_t{1}};
  std::size_t length = 0;
  char32_t point = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, point = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, point = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, point = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    point = (point << 6) | (next & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 decodes to 0, below least 0x800), values past U+10FFFF and
  // UTF-16 surrogates.
  if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
    return std::nullopt;
  }
  return std::pair{point, length};
}

// Characters that must not reach a file name: controls, and the direction
// marks and overrides that make a name show another extension than it has.
bool unwanted(char32_t point) {
  return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x200E || point == 0x200F ||
         (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

std::string_view trimmed(std::string_view name) {
  while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return name;
}

// At most limit bytes of text, not cutting a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t limit) {
  // A longer text is cut at limit and stepped back over continuation bytes: with limit 2 and text
  // "aé…", byte 2 is the second byte of é, so only "a" is kept.
  if (text.size() <= limit) return text;
  while (limit > 0 && (static_cast<std::uint8_t>(text[limit]) & 0xC0) == 0x80) --limit;
  return text.substr(0, limit);
}

// Where the extension starts (its dot), or npos.
std::size_t extension_start(std::string_view name) {
  const auto dot = name.rfind('.');
  // A dot at 0 marks a hidden name, not an extension; the extension counts its dot, so ".pdf" is 4
  // bytes against the limit of 20.
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > MAX_EXTENSION) {
    return std::string_view::npos;
  }
  return dot;
}

std::string bounded(std::string_view name) {
  if (name.size() <= DOWNLOAD_NAME_MAX) return std::string(name);
  const auto dot = extension_start(name);
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot);
  // The stem gets the bytes the extension leaves and then loses trailing dots and spaces; if
  // nothing remains, the fallback name keeps the extension.
  auto stem = trimmed(utf8_prefix(name, DOWNLOAD_NAME_MAX - extension.size()));
  return std::string(stem.empty() ? FALLBACK_DOWNLOAD_NAME : stem) + std::string(extension);
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  // Only the part after the last slash or backslash is kept, so "a/b\\c.txt" becomes "c.txt".
  if (const auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) {
    suggested.remove_prefix(slash + 1);
  }
  std::string clean;
  clean.reserve(suggested.size());
  while (!suggested.empty()) {
    const auto decoded = decode(suggested);
    // Each byte that starts no valid sequence becomes its own underscore.
    if (!decoded) {
      clean += '_';
      suggested.remove_prefix(1);
      continue;
    }
    const auto [point, length] = *decoded;
    // An unwanted character becomes one underscore, whatever its byte length.
    if (unwanted(point)) {
      clean += '_';
    } else {
      clean += suggested.substr(0, length);
    }
    suggested.remove_prefix(length);
  }
  const auto name = trimmed(clean);
  // A name of only dots and spaces, such as "..", trims to empty and gets the fallback.
  return name.empty() ? std::string(FALLBACK_DOWNLOAD_NAME) : bounded(name);
}

std::string numbered_name(std::string_view name, unsigned attempt) {
  // Attempt 0 is the name itself, and later numbers go before the extension: with attempt 2,
  // "report.pdf" gives "report (2).pdf" and "notes" gives "notes (2)".
  if (attempt == 0) return std::string(name);
  const auto dot = extension_start(name);
  const auto stem = name.substr(0, dot);
  const auto extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
  return std::string(stem) + " (" + std::to_string(attempt) + ")" + std::string(extension);
}

std::filesystem::path download_folder(const std::optional<std::filesystem::path>& named,
                                      const std::filesystem::path& home) {
  const auto same = [](const std::filesystem::path& a, const std::filesystem::path& b) {
    // Appending an empty part gives both paths a trailing separator, so "/home/u" and "/home/u/"
    // compare equal.
    return (a / "").lexically_normal() == (b / "").lexically_normal();
  };
  // A relative named folder, or one that is the home folder itself, falls back to Downloads in
  // home.
  if (named && named->is_absolute() && !same(*named, home)) return *named;
  return home / "Downloads";
}

Result<std::filesystem::path> create_download_file(const std::filesystem::path& folder,
                                                   std::string_view name) {
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  if (failure) {
    return error("cannot create the folder " + folder.string() + ": " + failure.message());
  }
  for (unsigned attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
    auto path = folder / numbered_name(name, attempt);
    // O_EXCL makes the create fail with EEXIST when the name is taken, so an existing file is
    // never reused; the new empty file is closed at once and only its path is returned.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file >= 0) {
      ::close(file);
      return path;
    }
    // Any error other than a taken name ends the search.
    if (errno != EEXIST) {
      return error("cannot create " + path.string() + ": " + std::strerror(errno));
    }
  }
  return error("no free name for " + std::string(name) + " in " + folder.string());
}

}  // namespace platform::os
