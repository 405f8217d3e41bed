// The basic URL parser, writing the serialisation and its offsets as it goes.
#include <cstdint>
#include <cstring>
#include <string>

#include "ascii.h"
#include "errors.h"
#include "host.h"
#include "path.h"
#include "percent_encode.h"
#include "url_builder.h"
#include "utf8.h"

namespace url {

using detail::SchemeKind;
namespace error = detail::error;

namespace {

// No byte below 0x20 or above 0x7F; eight bytes at a time, as most URLs are so.
bool all_printable_ascii(std::string_view text) {
  // ONES * 0x20 subtracts 0x20 from every byte. Once the high bits are known to be clear, only a
  // byte below 0x20 can borrow into its own high bit. A borrow may also flag a higher byte, but
  // only when some byte really is below 0x20, so the any-test stays exact.
  constexpr std::uint64_t ONES = 0x0101010101010101;
  constexpr std::uint64_t HIGH = 0x8080808080808080;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    // memcpy reads eight bytes whatever the alignment of the data.
    std::memcpy(&word, text.data() + i, 8);
    // A high bit set: non-ASCII; a byte below 0x20 borrows into its high bit.
    if ((word & HIGH) != 0 || ((word - ONES * 0x20) & ~word & HIGH) != 0) return false;
  }
  // Handles the last 0 to 7 bytes one at a time. DEL (0x7F) passes both this test and the word
  // test.
  for (; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b >= 0x80) return false;
  }
  return true;
}

// Trims C0 controls and spaces, drops tabs and newlines, repairs invalid
// UTF-8. Copies only when something has to change.
std::string_view clean_input(std::string_view input, std::string& storage) {
  std::size_t begin = 0, end = input.size();
  while (begin < end && detail::is_c0_or_space(input[begin])) ++begin;
  while (end > begin && detail::is_c0_or_space(input[end - 1])) --end;
  input = input.substr(begin, end - begin);
  // Fast path: the result is a view into the caller's input, and nothing is copied.
  if (all_printable_ascii(input)) return input;
  bool tabs = false, non_ascii = false;
  for (char c : input) {
    auto b = static_cast<unsigned char>(c);
    // Other C0 controls in the middle are kept here and percent-encoded later by the component
    // sets.
    if (b < 0x20)
      tabs = tabs || detail::is_tab_or_newline(c);
    else if (b >= 0x80)
      non_ascii = true;
  }
  // UTF-8 is checked only when a byte at or above 0x80 was seen.
  const bool repair = non_ascii && !detail::is_valid_utf8(input);
  if (!tabs && !repair) return input;
  if (tabs) {
    for (char c : input)
      if (!detail::is_tab_or_newline(c)) storage += c;
  } else {
    storage = input;
  }
  if (repair) storage = detail::repair_utf8(storage);
  // The view now points into storage, so the caller must keep storage alive while the view is in
  // use.
  return storage;
}

}  // namespace

std::expected<Url, ParseError> UrlBuilder::parse(std::string_view input, const Url* base) {
  // storage lives until parse returns, which covers the whole use of the cleaned view by the
  // builder.
  std::string storage;
  input = clean_input(input, storage);
  // The limit is checked after cleaning, so dropped tabs and trimmed spaces do not count towards
  // it.
  if (input.size() > MAX_INPUT) return std::unexpected(ParseError{std::string(error::TOO_LONG)});
  UrlBuilder builder(input, base);
  if (Status status = builder.run(); !status)
    return std::unexpected(ParseError{std::string(status.error())});
  // Runs only after a successful parse, and finish may still shift the path offsets.
  builder.finish();
  return std::move(builder.url_);
}

UrlBuilder::Status UrlBuilder::run() {
  // The serialisation mostly copies input and base, so this reserve usually avoids regrowth;
  // percent-encoding can still exceed it.
  url_.href_.reserve(in_.size() + (base_ ? base_->href_.size() : 0) + 8);
  const std::size_t n = in_.size();
  // A scheme is a letter, then letters, digits, '+', '-' or '.', then ':'. "a+b:x" has the scheme
  // "a+b", "1a:x" has none, and "C:\\x" gets the scheme "c".
  if (n > 0 && detail::is_alpha(in_[0])) {
    std::size_t i = 1;
    while (i < n && (detail::is_alnum(in_[i]) || in_[i] == '+' || in_[i] == '-' || in_[i] == '.'))
      ++i;
    if (i < n && in_[i] == ':') return with_scheme(i);
  }
  return without_scheme();
}

UrlBuilder::Status UrlBuilder::with_scheme(std::size_t colon) {
  detail::append_lower(url_.href_, in_.substr(0, colon));
  // scheme_end_ is the offset of the ':' written next.
  url_.scheme_end_ = size();
  url_.href_ += ':';
  kind_ = detail::scheme_kind(url_.scheme());
  const std::size_t p = colon + 1;
  if (kind_ == SchemeKind::kFile)
    return file(p, base_ && base_->scheme() == "file" ? base_ : nullptr);
  if (special()) {
    // A same-scheme base without "//", as in "http:foo" against an http base, resolves as a
    // relative reference. Otherwise any run of slashes and backslashes is skipped, so "http:\\\\a"
    // gets host "a".
    if (base_ && base_->scheme() == url_.scheme() && in_.substr(p, 2) != "//") return relative(p);
    return authority(skip_slashes(p));
  }
  if (in_.substr(p, 2) == "//") return authority(p + 2);
  // A non-special URL without "//" has no host. A leading '/' starts a normal path; anything else
  // becomes an opaque path, as in "mailto:x".
  no_host();
  if (p < in_.size() && in_[p] == '/') {
    begin_path();
    return path(p + 1);
  }
  return opaque_path(p);
}

UrlBuilder::Status UrlBuilder::without_scheme() {
  if (!base_) return std::unexpected(error::NO_BASE);
  if (base_->opaque_path_) {
    // Against an opaque-path base, only a fragment-only input such as "#x" is accepted.
    if (in_.empty() || in_[0] != '#') return std::unexpected(error::OPAQUE_BASE);
    const Url& b = *base_;
    // Copies the base through its query, so the base's query survives and only the fragment is
    // replaced. The offsets stay valid because the prefix is identical.
    url_.href_.assign(b.href_, 0, b.query_end());
    url_.scheme_end_ = b.scheme_end_;
    url_.username_end_ = url_.host_start_ = url_.host_end_ = b.host_end_;
    url_.path_start_ = b.path_start_;
    url_.query_start_ = b.query_start_;
    url_.opaque_path_ = true;
    kind_ = detail::scheme_kind(url_.scheme());
    // Index 1 skips the '#'.
    return fragment(1);
  }
  // Takes only the base's scheme and ':'; the rest comes from relative or file.
  url_.href_.assign(base_->href_, 0, base_->scheme_end_ + 1);
  url_.scheme_end_ = base_->scheme_end_;
  kind_ = detail::scheme_kind(url_.scheme());
  if (kind_ == SchemeKind::kFile) return file(0, base_);
  return relative(0);
}

UrlBuilder::Status UrlBuilder::relative(std::size_t p) {
  const std::size_t n = in_.size();
  const char c = p < n ? in_[p] : '\0';
  // A leading slash (or a backslash in special schemes) means either an authority or a
  // path-absolute reference.
  if (p < n && (c == '/' || (special() && c == '\\'))) {
    const char next = p + 1 < n ? in_[p + 1] : '\0';
    // A special scheme accepts "//", "\\\\" or a mix, and then skips any further slashes before
    // the host.
    if (p + 1 < n && special() && (next == '/' || next == '\\'))
      return authority(skip_slashes(p + 2));
    if (p + 1 < n && next == '/') return authority(p + 2);
    // A single slash keeps the base authority and replaces the whole path.
    copy_base_authority();
    begin_path();
    return path(p + 1);
  }
  copy_base_authority();
  begin_path();
  // Otherwise the base path is copied first. Empty input keeps the base query, "?" replaces it,
  // and "#" keeps it and sets a new fragment.
  copy_base_path();
  if (p == n) {
    copy_base_query();
    return {};
  }
  if (c == '?') return query(p + 1);
  if (c == '#') {
    copy_base_query();
    return fragment(p + 1);
  }
  detail::shorten_path(url_.href_, url_.path_start_, false);
  return path(p);
}

UrlBuilder::Status UrlBuilder::authority(std::size_t p) {
  const std::size_t n = in_.size();
  std::size_t end = p;
  // The authority ends at '/', '?', '#', or at '\\' for special schemes.
  while (end < n && in_[end] != '/' && in_[end] != '?' && in_[end] != '#' &&
         !(special() && in_[end] == '\\'))
    ++end;
  std::string_view auth = in_.substr(p, end - p);
  url_.href_ += "//";
  url_.has_host_ = true;
  const std::uint32_t username_start = size();
  // The last '@' splits off the credentials, so in "a@b@c" the credentials are "a@b", with the
  // inner '@' encoded as %40.
  const std::size_t at = auth.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view credentials = auth.substr(0, at);
    // The first ':' separates username and password, so any later ':' belongs to the password and
    // is encoded.
    const std::size_t colon = credentials.find(':');
    detail::append_percent_encoded(url_.href_, credentials.substr(0, colon), detail::USERINFO_SET);
    url_.username_end_ = size();
    // An empty password writes no ':', so "u:@h" serialises as "u@h".
    if (colon != std::string_view::npos && colon + 1 < credentials.size()) {
      url_.href_ += ':';
      detail::append_percent_encoded(url_.href_, credentials.substr(colon + 1),
                                     detail::USERINFO_SET);
    }
    // '@' is written only when some credential text was written, so "@h" keeps no '@'.
    if (size() > username_start) url_.href_ += '@';
    auth.remove_prefix(at + 1);
    if (auth.empty()) return std::unexpected(error::INVALID_CREDENTIALS);
  } else {
    // Without credentials, the username is the empty slice between "//" and the host.
    url_.username_end_ = size();
  }
  url_.host_start_ = size();

  // The port starts at the first ':' outside brackets.
  std::size_t colon = std::string_view::npos;
  bool in_brackets = false;
  // Brackets are tracked so that the colons inside an IPv6 literal such as "[::1]:8" do not start
  // the port.
  for (std::size_t i = 0; i < auth.size(); ++i) {
    if (auth[i] == '[') in_brackets = true;
    if (auth[i] == ']') in_brackets = false;
    if (auth[i] == ':' && !in_brackets) {
      colon = i;
      break;
    }
  }
  std::string_view host = auth.substr(0, colon);
  if (host.empty() && (special() || colon != std::string_view::npos))
    return std::unexpected(error::EMPTY_HOST);
  if (auto parsed = detail::append_host(url_.href_, host, special()); !parsed) return parsed;
  url_.host_end_ = size();
  if (colon != std::string_view::npos)
    if (Status status = port(auth.substr(colon + 1)); !status) return status;
  return path_start(end);
}

UrlBuilder::Status UrlBuilder::port(std::string_view digits) {
  if (digits.empty()) return {};
  std::uint32_t value = 0;
  for (char c : digits) {
    if (!detail::is_digit(c)) return std::unexpected(error::INVALID_PORT);
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checking after each digit keeps value below 655360, so it never overflows; "65536" is
    // rejected.
    if (value > 65535) return std::unexpected(error::INVALID_PORT);
  }
  if (value == detail::default_port(kind_)) return {};
  url_.port_ = static_cast<std::uint16_t>(value);
  url_.href_ += ':';
  url_.href_ += std::to_string(value);
  return {};
}

UrlBuilder::Status UrlBuilder::path_start(std::size_t p) {
  const std::size_t n = in_.size();
  begin_path();
  if (special()) {
    if (p < n && (in_[p] == '/' || in_[p] == '\\')) ++p;
    return path(p);
  }
  if (p == n) return {};
  if (in_[p] == '?') return query(p + 1);
  if (in_[p] == '#') return fragment(p + 1);
  return path(in_[p] == '/' ? p + 1 : p);
}

UrlBuilder::Status UrlBuilder::path(std::size_t p) {
  // Without the state override, '?' and '#' end the path, and the next state is chosen from the
  // byte where it stopped.
  detail::PathRules rules{special(), kind_ == SchemeKind::kFile, false};
  const std::size_t end = detail::parse_path(url_.href_, url_.path_start_, in_, p, rules);
  if (end == in_.size()) return {};
  return in_[end] == '?' ? query(end + 1) : fragment(end + 1);
}

UrlBuilder::Status UrlBuilder::opaque_path(std::size_t p) {
  url_.opaque_path_ = true;
  begin_path();
  // An opaque path runs up to the first '?' or '#', or to the end of input.
  std::size_t end = in_.find_first_of("?#", p);
  std::string_view text = in_.substr(p, end == std::string_view::npos ? end : end - p);
  // A space just before '?' or '#' is encoded so that it survives removing those.
  const bool encode_last_space =
      end != std::string_view::npos && !text.empty() && text.back() == ' ';
  if (encode_last_space) text.remove_suffix(1);
  // Only C0 controls and bytes at or above 0x7F are encoded here. "a b ?q" becomes "a b%20" with
  // the query "q".
  detail::append_percent_encoded(url_.href_, text, detail::C0_CONTROL_SET);
  if (encode_last_space) url_.href_ += "%20";
  if (end == std::string_view::npos) return {};
  return in_[end] == '?' ? query(end + 1) : fragment(end + 1);
}

UrlBuilder::Status UrlBuilder::query(std::size_t p) {
  // query_start_ is the offset of the '?', which query() and search() skip or keep as needed.
  url_.query_start_ = size();
  url_.href_ += '?';
  const std::size_t end = in_.find('#', p);
  detail::append_percent_encoded(url_.href_,
                                 in_.substr(p, end == std::string_view::npos ? end : end - p),
                                 special() ? detail::SPECIAL_QUERY_SET : detail::QUERY_SET);
  if (end == std::string_view::npos) return {};
  return fragment(end + 1);
}

UrlBuilder::Status UrlBuilder::fragment(std::size_t p) {
  url_.fragment_start_ = size();
  url_.href_ += '#';
  // The fragment takes the rest of the input, including any further '#', which is not in
  // FRAGMENT_SET.
  detail::append_percent_encoded(url_.href_, in_.substr(p), detail::FRAGMENT_SET);
  return {};
}

UrlBuilder::Status UrlBuilder::file(std::size_t p, const Url* file_base) {
  const std::size_t n = in_.size();
  const char c = p < n ? in_[p] : '\0';
  if (p < n && (c == '/' || c == '\\')) {
    // "//" or "\\\\" (in any mix) means an explicit host follows.
    if (p + 1 < n && (in_[p + 1] == '/' || in_[p + 1] == '\\')) return file_host(p + 2);
    begin_host();
    // With a single slash, the host comes from the file base, or stays empty when there is none.
    if (file_base) url_.href_.append(*file_base->host());
    url_.host_end_ = size();
    begin_path();
    if (file_base && !detail::starts_with_windows_drive_letter(in_.substr(p + 1))) {
      std::string_view base_path = file_base->path();
      std::string_view first = base_path.substr(0, base_path.find('/', 1));
      if (first.size() == 3 && detail::is_normalized_windows_drive_letter(first.substr(1)))
        url_.href_ += first;
    }
    return path(p + 1);
  }
  begin_host();
  // Without a file base, the input is the path of a URL with an empty host.
  if (!file_base) {
    url_.host_end_ = size();
    begin_path();
    return path(p);
  }
  url_.href_.append(*file_base->host());
  url_.host_end_ = size();
  begin_path();
  copy_base_path();
  if (p == n) {
    copy_base_query();
    return {};
  }
  if (c == '?') return query(p + 1);
  if (c == '#') {
    copy_base_query();
    return fragment(p + 1);
  }
  // An input that starts with a drive letter replaces the whole base path. Otherwise the last
  // segment is dropped, with file set so that a lone "/C:" stays.
  if (detail::starts_with_windows_drive_letter(in_.substr(p)))
    url_.href_.resize(url_.path_start_);
  else
    detail::shorten_path(url_.href_, url_.path_start_, true);
  return path(p);
}

UrlBuilder::Status UrlBuilder::file_host(std::size_t p) {
  std::size_t end = p;
  while (end < in_.size() && in_[end] != '/' && in_[end] != '\\' && in_[end] != '?' &&
         in_[end] != '#')
    ++end;
  std::string_view host = in_.substr(p, end - p);
  begin_host();
  // The host text itself is a drive letter, so the host stays empty and path parsing restarts at
  // p, where "C:" becomes the first segment.
  if (detail::is_windows_drive_letter(host)) {
    // "file://C:/x": the drive letter is the first path segment.
    url_.host_end_ = size();
    begin_path();
    return path(p);
  }
  if (auto parsed = detail::append_host(url_.href_, host, true); !parsed) return parsed;
  // A host that serialises to "localhost" is stored as the empty host.
  if (std::string_view(url_.href_).substr(url_.host_start_) == "localhost")
    url_.href_.resize(url_.host_start_);
  url_.host_end_ = size();
  return path_start(end);
}

std::size_t UrlBuilder::skip_slashes(std::size_t p) const {
  while (p < in_.size() && (in_[p] == '/' || in_[p] == '\\')) ++p;
  return p;
}

// All three offsets are the current end, so the username, password and host slices are empty.
// has_host_ stays false, so host() returns nullopt.
void UrlBuilder::no_host() { url_.username_end_ = url_.host_start_ = url_.host_end_ = size(); }

// An empty host without credentials; the caller writes the host text.
void UrlBuilder::begin_host() {
  url_.href_ += "//";
  url_.has_host_ = true;
  // The caller writes the host text and then sets host_end_.
  url_.username_end_ = url_.host_start_ = size();
}

void UrlBuilder::copy_base_authority() {
  const Url& b = *base_;
  // Copies from just after ':' through host_end_, which is "//user:pass@host" or nothing. The base
  // offsets can be reused because the href written so far equals the base's prefix up to that ':'.
  url_.href_.append(b.href_, b.scheme_end_ + 1, b.host_end_ - b.scheme_end_ - 1);
  if (b.port_) {
    // The port text lies after host_end_, so it is written again from port_.
    url_.href_ += ':';
    url_.href_ += std::to_string(*b.port_);
  }
  url_.has_host_ = b.has_host_;
  url_.username_end_ = b.username_end_;
  url_.host_start_ = b.host_start_;
  url_.host_end_ = b.host_end_;
  url_.port_ = b.port_;
}

void UrlBuilder::copy_base_path() { url_.href_.append(base_->path()); }

void UrlBuilder::copy_base_query() {
  if (base_->query_start_ == Url::NONE) return;
  url_.query_start_ = size();
  // The slice includes the '?'.
  url_.href_.append(base_->slice(base_->query_start_, base_->query_end()));
}

void UrlBuilder::finish() {
  Url& u = url_;
  // Without a host, a path starting with an empty segment would read as one.
  if (u.has_host_ || u.opaque_path_ || u.href_.compare(u.path_start_, 2, "//") != 0) return;
  u.href_.insert(u.path_start_, "/.");
  // path_start_ moves past the inserted "/.", so path() still returns "//x"; the later offsets
  // shift by the same 2 bytes.
  u.path_start_ += 2;
  if (u.query_start_ != Url::NONE) u.query_start_ += 2;
  if (u.fragment_start_ != Url::NONE) u.fragment_start_ += 2;
}

}  // namespace url
