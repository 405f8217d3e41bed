// Desktop notifications for the product's pages: the request and reply,
// the text rules and the rate limit.
#pragma once

#include <cstddef>
#include <deque>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/command.h"

namespace brisca::notify {

inline constexpr platform::Duration NOTIFY_WINDOW{60, 0};
inline constexpr std::size_t NOTIFY_LIMIT = 5;
inline constexpr std::size_t TITLE_MAX = 120;
inline constexpr std::size_t BODY_MAX = 400;

struct NotifyRequest {
  std::string title;
  std::optional<std::string> body;
  friend bool operator==(const NotifyRequest&, const NotifyRequest&) = default;
};

struct NotifyOutcome {
  bool shown = false;
  std::optional<std::string> reason;  // "rate-limited" when refused
};

// {"shown":true,"reason":null} or {"shown":false,"reason":"rate-limited"}.
std::string to_json(const NotifyOutcome& outcome);

struct NotifyLimiter {
  std::mutex mutex;
  std::deque<platform::MonotonicInstant> recent;  // admitted instants, oldest first

  // Drops the entries NOTIFY_WINDOW old or older (an entry after `now` stays),
  // then admits and records `now` when fewer than NOTIFY_LIMIT remain.
  bool admit(platform::MonotonicInstant now);
};

// `raw` without the White_Space at either end, when it then has at most `max`
// characters (Unicode scalar values) and no control character but line feed;
// otherwise the message naming `field`.
[[nodiscard]] std::expected<std::string, std::string> validated_text(std::string_view raw,
                                                                     std::size_t max,
                                                                     std::string_view field);

// The `request` argument read as a NotifyRequest, or the whole
// "invalid args ..." message.
[[nodiscard]] std::expected<NotifyRequest, std::string> read_request(
    const platform::InvokeBody& body);

}  // namespace brisca::notify
