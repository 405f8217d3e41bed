// Domain to ASCII through ICU's UTS #46 implementation.
#include "domain_to_ascii.h"

#include <unicode/uidna.h>

#include "ascii.h"
#include "errors.h"
#include "host_chars.h"
#include "url/url.h"

namespace url {
namespace detail {
namespace {

// The UTS #46 objects are immutable and safe to share between threads.
const UIDNA* uts46(bool be_strict) {
  // Opens one UTS #46 instance. An ICU failure gives nullptr, which icu_to_ascii turns into
  // failure.
  auto open = [](std::uint32_t options) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(options, &status);
    return U_SUCCESS(status) ? idna : nullptr;
  };
  // CheckBidi, CheckJoiners, nontransitional; UseSTD3ASCIIRules only when strict.
  constexpr std::uint32_t OPTIONS =
      UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII;
  // Each instance is opened once, on first use, and is never closed in this code.
  static const UIDNA* const lenient = open(OPTIONS);
  static const UIDNA* const strict = open(OPTIONS | UIDNA_USE_STD3_RULES);
  return be_strict ? strict : lenient;
}

// ICU always checks hyphens and DNS lengths; the lenient form asks for neither.
constexpr std::uint32_t HYPHEN_AND_LENGTH_ERRORS =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

bool is_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Checks every dot-separated label for a case-insensitive "xn--" prefix, including empty labels
// and the last one, where substr with npos takes the rest. For example, "a.XN--b" is true.
bool has_ace_label(std::string_view domain) {
  for (std::size_t start = 0;;) {
    std::size_t dot = domain.find('.', start);
    std::string_view label = domain.substr(start, dot - start);
    if (label.size() >= 4 && equals_ignore_case(label.substr(0, 4), "xn--")) return true;
    if (dot == std::string_view::npos) return false;
    start = dot + 1;
  }
}

std::string ascii_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_lower(out, text);
  return out;
}

std::optional<std::string> icu_to_ascii(std::string_view domain, bool be_strict) {
  const UIDNA* idna = uts46(be_strict);
  // The size cap keeps out.size() and the returned length within int32_t.
  if (idna == nullptr || domain.size() > INT32_MAX / 4) return std::nullopt;
  // The first buffer is twice the input plus 16. On U_BUFFER_OVERFLOW_ERROR ICU reports the length
  // it needs, and the second attempt uses that; a second overflow ends in failure.
  std::string out(domain.size() * 2 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(length));
      continue;
    }
    std::uint32_t errors = info.errors;
    // Lenient mode drops ICU's hyphen and length errors, so empty labels and leading hyphens pass.
    if (!be_strict) errors &= ~HYPHEN_AND_LENGTH_ERRORS;
    if (U_FAILURE(status) || errors != 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::nullopt;
}

}  // namespace

// Lenient ASCII without "xn--" labels skips ICU and is only lower-cased. Everything else goes
// through ICU, and a lenient ASCII name that ICU rejects falls back to lower-casing. Strict mode
// returns ICU's output without the later checks.
std::expected<std::string, std::string_view> to_ascii_domain(std::string_view domain,
                                                             bool be_strict) {
  auto fail = [](std::string_view description) { return std::unexpected(description); };
  const bool ascii = is_ascii(domain);
  std::string result;
  if (!be_strict && ascii && !has_ace_label(domain)) {
    result = ascii_lower(domain);
  } else if (auto converted = icu_to_ascii(domain, be_strict)) {
    result = std::move(*converted);
  } else if (!be_strict && ascii) {
    // An ASCII name that IDNA rejects (say an invalid "xn--" label) is kept,
    // lower-cased, unless it holds a character no domain may have.
    if (has_forbidden_domain_code_point(domain)) return fail(error::INVALID_DOMAIN_CHARACTER);
    result = ascii_lower(domain);
  } else {
    return fail(error::INVALID_DOMAIN_NAME);
  }
  // Checks lenient results from every path. For example, "a b" skips ICU but fails here, because
  // space is a forbidden domain code point.
  if (!be_strict) {
    if (result.empty()) return fail(error::INVALID_DOMAIN_NAME);
    if (has_forbidden_domain_code_point(result)) return fail(error::INVALID_DOMAIN_CHARACTER);
  }
  return result;
}

}  // namespace detail

std::expected<std::string, ParseError> domain_to_ascii(std::string_view domain, bool be_strict) {
  auto result = detail::to_ascii_domain(domain, be_strict);
  // Copies the description into the string that ParseError holds.
  if (!result) return std::unexpected(ParseError{std::string(result.error())});
  return std::move(*result);
}

}  // namespace url
