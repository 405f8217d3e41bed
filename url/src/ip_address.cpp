/*
 * Parses and serialises IP addresses. ends_in_number decides whether a domain must be read as
 * IPv4. parse_ipv4 then splits it into up to four decimal, octal or hex numbers and packs them
 * into 32 bits, and append_ipv4 prints them in dotted decimal. parse_ipv6 reads eight 16-bit
 * groups, with optional "::" compression and a trailing dotted IPv4 part, and append_ipv6 prints
 * the compressed form.
 */
#include "ip_address.h"

#include "ascii.h"

namespace url::detail {
namespace {

// Values past 2^32 only need to compare as too large.
constexpr std::uint64_t NUMBER_CAP = std::uint64_t{1} << 40;

// Hex after "0x", octal after a leading 0, decimal otherwise: "0x1F" gives 31, "017" gives 15,
// "09" fails, and a bare "0x" gives 0.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : input) {
    unsigned digit;
    if (radix == 16 && is_hex(c))
      digit = static_cast<unsigned>(hex_value(c));
    else if (is_digit(c) && static_cast<unsigned>(c - '0') < radix)
      digit = static_cast<unsigned>(c - '0');
    else
      return std::nullopt;
    value = value * radix + digit;
    // Clamping keeps value * radix far below 2^64, while any value over 2^32 still fails later.
    if (value > NUMBER_CAP) value = NUMBER_CAP;
  }
  return value;
}

}  // namespace

// One trailing dot is ignored, but "." alone is not a number. The last label counts if it is all
// digits or a valid IPv4 number: "a.0x1f" counts, while "a.1z" and "1.a" do not.
bool ends_in_number(std::string_view domain) {
  if (!domain.empty() && domain.back() == '.') {
    if (domain.size() == 1) return false;
    domain.remove_suffix(1);
  }
  std::size_t dot = domain.rfind('.');
  std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && is_digit(c);
  return all_digits || parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  if (!input.empty() && input.back() == '.' && input.size() > 1) input.remove_suffix(1);
  std::uint64_t numbers[4];
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = input.find('.', start);
    std::string_view part = input.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // A fifth part fails before it is parsed.
    if (count == 4) return std::nullopt;
    auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i)
    if (numbers[i] > 255) return std::nullopt;
  std::uint64_t last = numbers[count - 1];
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

void append_ipv4(std::string& out, std::uint32_t address) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
}

std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t group = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const std::size_t n = input.size();

  // A leading ':' must be "::". It uses up one group index and marks where the compressed zeros
  // go.
  if (p < n && input[p] == ':') {
    if (p + 1 >= n || input[p + 1] != ':') return std::nullopt;
    p += 2;
    compress = ++group;
  }
  while (p < n) {
    if (group == 8) return std::nullopt;
    // A ':' at the start of a piece is the second half of "::", because separators after pieces
    // are consumed below. A second "::" fails.
    if (input[p] == ':') {
      if (compress) return std::nullopt;
      ++p;
      compress = ++group;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && p < n && is_hex(input[p])) {
      value = value * 16 + static_cast<unsigned>(hex_value(input[p]));
      ++p;
      ++length;
    }
    // A '.' turns the digits just read into the first IPv4 number. The parser rewinds and reads
    // four decimal bytes into two groups, which must still be free (group at most 6).
    if (p < n && input[p] == '.') {
      if (length == 0) return std::nullopt;
      p -= length;
      if (group > 6) return std::nullopt;
      int numbers_seen = 0;
      while (p < n) {
        if (numbers_seen > 0) {
          if (input[p] == '.' && numbers_seen < 4)
            ++p;
          else
            return std::nullopt;
        }
        if (p >= n || !is_digit(input[p])) return std::nullopt;
        int ipv4_byte = -1;
        while (p < n && is_digit(input[p])) {
          int number = input[p] - '0';
          if (ipv4_byte == -1)
            ipv4_byte = number;
          else if (ipv4_byte == 0)
            return std::nullopt;
          else
            ipv4_byte = ipv4_byte * 10 + number;
          if (ipv4_byte > 255) return std::nullopt;
          ++p;
        }
        address[group] = static_cast<std::uint16_t>(address[group] * 0x100 + ipv4_byte);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++group;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (p < n && input[p] == ':') {
      ++p;
      // A ':' after a piece may not end the input, so "1:" fails.
      if (p >= n) return std::nullopt;
    } else if (p < n) {
      return std::nullopt;
    }
    address[group++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Moves the groups read after compress to the end, from back to front, leaving zeros between.
    // "1::2" reads 1 into group 0 and 2 into group 2 with compress 2, then ends as
    // 1,0,0,0,0,0,0,2.
    std::size_t swaps = group - *compress;
    group = 7;
    while (group != 0 && swaps > 0) {
      std::swap(address[group], address[*compress + swaps - 1]);
      --group;
      --swaps;
    }
  } else if (group != 8) {
    return std::nullopt;
  }
  return address;
}

void append_ipv6(std::string& out, const Ipv6Address& address) {
  // The first longest run of zero groups, if at least two long.
  std::size_t best_start = 8, best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  static constexpr char HEX[] = "0123456789abcdef";
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == best_start) {
      // At the start "::" is needed because no earlier group wrote a ':'; elsewhere the previous
      // group's trailing ':' supplies the first colon.
      out += i == 0 ? "::" : ":";
      i += best_length - 1;
      continue;
    }
    std::uint16_t group = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      unsigned digit = (group >> shift) & 15;
      // Leading zero digits are skipped, but the last digit always prints, so a zero group prints
      // as "0".
      if (digit != 0 || started || shift == 0) {
        out += HEX[digit];
        started = true;
      }
    }
    if (i != 7) out += ':';
  }
}

}  // namespace url::detail
