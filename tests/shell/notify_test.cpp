/*
 * Tests the notification command's input checks and rate limit. validated_text trims white space
 * at both ends, counts what remains in Unicode scalar values against a maximum, and refuses
 * control characters other than line feed. read_request takes the request as an object or as a
 * one- or two-element array and reports each malformed shape with a fixed text. NotifyLimiter
 * admits at most NOTIFY_LIMIT notifications within a sliding window over its recent instants.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "notify.h"

namespace brisca::notify {
namespace {

using nlohmann::json;

// Appends n copies of the piece; an n of zero gives the empty string.
std::string repeat(std::string_view piece, std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += piece;
  return text;
}

// UTF-8 of one code point.
std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// These are the code points that trimming must remove from either end of a text.
constexpr char32_t WHITE_SPACE[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                    0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                    0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                    0x2029, 0x202F, 0x205F, 0x3000};

// The expected messages begin with the field name passed to validated_text, here "title".
const std::string TOO_LONG = "title must be at most 120 characters";
const std::string CONTROL = "title must not contain control characters";

// Length is counted after trimming and in scalar values, not bytes: 120 copies of a four-byte
// sequence are 480 bytes yet pass, and 121 copies fail. The length check comes before the control
// check, as the last case shows. NUL is not trimmed, so a trailing one is still refused.
TEST(ValidatedText, TrimsCountsScalarValuesAndRefusesControlCharacters) {
  const struct {
    const char* name;
    std::string raw;
    std::expected<std::string, std::string> result;
  } cases[] = {
      {"plain", "Load ready", "Load ready"},
      {"empty", "", ""},
      {"white space only", " \t\r\n ", ""},
      {"120 ASCII", repeat("a", 120), repeat("a", 120)},
      {"121 ASCII", repeat("a", 121), std::unexpected(TOO_LONG)},
      {"120 above U+FFFF", repeat("\xf0\x9f\x9a\x9a", 120), repeat("\xf0\x9f\x9a\x9a", 120)},
      {"121 above U+FFFF", repeat("\xf0\x9f\x9a\x9a", 121), std::unexpected(TOO_LONG)},
      {"120 two-byte", repeat("\xc3\xa9", 120), repeat("\xc3\xa9", 120)},
      {"white space outside the count", " \t" + repeat("a", 120) + "\xe3\x80\x80\n",
       repeat("a", 120)},
      {"line feed inside", "a\nb", "a\nb"},
      {"tab inside", "a\tb", std::unexpected(CONTROL)},
      {"carriage return inside", "a\rb", std::unexpected(CONTROL)},
      {"U+0085 inside",
       "a\xc2\x85"
       "b",
       std::unexpected(CONTROL)},
      {"U+0085 at the ends",
       "\xc2\x85"
       "ab\xc2\x85",
       "ab"},
      {"U+00A0 inside",
       "a\xc2\xa0"
       "b",
       "a\xc2\xa0"
       "b"},
      {"NUL inside", std::string("a\0b", 3), std::unexpected(CONTROL)},
      {"NUL at the end is no white space", std::string("ab\0", 3), std::unexpected(CONTROL)},
      {"U+001F", "a\x1f", std::unexpected(CONTROL)},
      {"U+007F",
       "a\x7f"
       "b",
       std::unexpected(CONTROL)},
      {"U+009F",
       "a\xc2\x9f"
       "b",
       std::unexpected(CONTROL)},
      {"U+00A1 passes", "a\xc2\xa1", "a\xc2\xa1"},
      {"zero-width space is not white space",
       "\xe2\x80\x8b"
       "a",
       "\xe2\x80\x8b"
       "a"},
      {"U+180E is not white space",
       "\xe1\xa0\x8e"
       "a",
       "\xe1\xa0\x8e"
       "a"},
      {"length before control", repeat("a", 121) + "\t" + "b", std::unexpected(TOO_LONG)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases assume TITLE_MAX admits 120 scalar values and refuses 121.
    EXPECT_EQ(validated_text(c.raw, TITLE_MAX, "title"), c.result);
  }
}

TEST(ValidatedText, TrimsEveryWhiteSpaceCharacterAndKeepsThemInside) {
  for (char32_t c : WHITE_SPACE) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    // The limit of 10 is far above the one or three scalar values checked, so only trimming and
    // the control rule can decide the result.
    EXPECT_EQ(validated_text(utf8(c) + "x" + utf8(c), 10, "body"), "x");
    // Inside, only the control characters among them fail.
    bool control = (c < 0x20 && c != 0x0A) || c == 0x85;
    // For example, 0x0A passes inside, 0x09 and 0x85 are refused, and 0x20 and the values above it
    // other than 0x85 pass.
    auto inside = validated_text("x" + utf8(c) + "y", 10, "body");
    if (control) {
      EXPECT_EQ(inside, std::unexpected(std::string("body must not contain control characters")));
    } else {
      EXPECT_EQ(inside, "x" + utf8(c) + "y");
    }
  }
}

// The loop walks 0x00 to 0x9F and skips the printable range 0x20 to 0x7E. That leaves 65 code
// points, 32 below 0x20 and 33 from 0x7F to 0x9F, and line feed is the only one accepted inside.
TEST(ValidatedText, EveryC0AndC1ControlFailsInside) {
  for (char32_t c = 0; c <= 0x9F; ++c) {
    if (c >= 0x20 && c < 0x7F) continue;
    SCOPED_TRACE(static_cast<unsigned>(c));
    auto result = validated_text("x" + utf8(c) + "y", 400, "body");
    if (c == 0x0A) {
      EXPECT_TRUE(result);
    } else {
      EXPECT_EQ(result, std::unexpected(std::string("body must not contain control characters")));
    }
  }
}

// json::parse throws on malformed text instead of returning an error, so every case given here
// must be valid JSON.
std::expected<NotifyRequest, std::string> read(const std::string& args_json) {
  return read_request(json::parse(args_json));
}

// Every refusal carries this prefix naming the argument and the command.
std::string invalid(std::string_view detail) {
  return "invalid args `request` for command `native_notify`: " + std::string(detail);
}

TEST(ReadRequest, ObjectAndArrayFormsWithEveryDetailText) {
  using R = std::expected<NotifyRequest, std::string>;
  const struct {
    const char* args;
    R result;
  } cases[] = {
      {R"({"request":{"title":"T"}})", NotifyRequest{"T", {}}},
      {R"({"request":{"title":"T","body":"B"}})", NotifyRequest{"T", "B"}},
      {R"({"request":{"title":"T","body":null}})", NotifyRequest{"T", {}}},
      {R"({"request":{"title":""},"other":1})", NotifyRequest{"", {}}},
      {R"({"request":["T"]})", NotifyRequest{"T", {}}},
      {R"({"request":["T","B"]})", NotifyRequest{"T", "B"}},
      {R"({"request":["T",null]})", NotifyRequest{"T", {}}},
      {R"({})", std::unexpected(invalid("command native_notify missing required key request"))},
      {R"({"Request":{"title":"T"}})",
       std::unexpected(invalid("command native_notify missing required key request"))},
      {R"([{"title":"T"}])",
       std::unexpected(invalid("command native_notify missing required key request"))},
      {R"("request")",
       std::unexpected(invalid("command native_notify missing required key request"))},
      {R"(null)", std::unexpected(invalid("command native_notify missing required key request"))},
      {R"({"request":null})",
       std::unexpected(invalid("invalid type: null, expected struct NotifyRequest"))},
      {R"({"request":true})",
       std::unexpected(invalid("invalid type: boolean `true`, expected struct NotifyRequest"))},
      {R"({"request":false})",
       std::unexpected(invalid("invalid type: boolean `false`, expected struct NotifyRequest"))},
      {R"({"request":-7})",
       std::unexpected(invalid("invalid type: integer `-7`, expected struct NotifyRequest"))},
      {R"({"request":18446744073709551615})",
       std::unexpected(
           invalid("invalid type: integer `18446744073709551615`, expected struct NotifyRequest"))},
      {R"({"request":1.5})",
       std::unexpected(
           invalid("invalid type: floating point `1.5`, expected struct NotifyRequest"))},
      {R"({"request":"hi \"you\""})",
       std::unexpected(
           invalid(R"(invalid type: string "hi \"you\"", expected struct NotifyRequest)"))},
      {"{\"request\":\"a\u007fb\u0080c\u009fd\u00a0\\u0001\"}",
       std::unexpected(invalid("invalid type: string \"a\\u007fb\\u0080c\\u009fd\u00a0\\u0001\", "
                               "expected struct NotifyRequest"))},
      {R"({"request":{"title":"T","icon":"x"}})",
       std::unexpected(invalid("unknown field `icon`, expected `title` or `body`"))},
      {R"({"request":{"Title":"T"}})",
       std::unexpected(invalid("unknown field `Title`, expected `title` or `body`"))},
      {R"({"request":{"title":5}})",
       std::unexpected(invalid("invalid type: integer `5`, expected a string"))},
      {R"({"request":{"title":null}})",
       std::unexpected(invalid("invalid type: null, expected a string"))},
      {R"({"request":{"title":"T","body":[]}})",
       std::unexpected(invalid("invalid type: sequence, expected a string"))},
      {R"({"request":{"title":"T","body":{}}})",
       std::unexpected(invalid("invalid type: map, expected a string"))},
      {R"({"request":{"body":"B"}})", std::unexpected(invalid("missing field `title`"))},
      {R"({"request":{}})", std::unexpected(invalid("missing field `title`"))},
      {R"({"request":[]})",
       std::unexpected(invalid("invalid length 0, expected struct NotifyRequest with 2 elements"))},
      {R"({"request":[5]})",
       std::unexpected(invalid("invalid type: integer `5`, expected a string"))},
      {R"({"request":["T",false]})",
       std::unexpected(invalid("invalid type: boolean `false`, expected a string"))},
      // Elements are read in order: the second one's fault before the length.
      {R"({"request":["T",false,"c"]})",
       std::unexpected(invalid("invalid type: boolean `false`, expected a string"))},
      {R"({"request":["a","b","c"]})",
       std::unexpected(invalid("invalid length 3, expected fewer elements in array"))},
      {R"({"request":["a",null,"c","d"]})",
       std::unexpected(invalid("invalid length 4, expected fewer elements in array"))},
  };
  // Array elements are checked in order before the length. An empty array reports length 0 against
  // two elements, while three or more report their length and ask for fewer.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(read(c.args), c.result);
  }
}

// A bytes payload is refused with its own text before any JSON is read.
TEST(ReadRequest, ABytesPayloadIsNoValue) {
  EXPECT_EQ(read_request(std::vector<std::uint8_t>{1, 2, 3}),
            std::unexpected(invalid("command native_notify expected a value for key request but "
                                    "the IPC call used a bytes payload")));
}

// With 5000 nested arrays as the body, the error names only the outer type, a sequence, without
// walking into it.
TEST(ReadRequest, DeeplyNestedValuesAreDescribedWithoutDescending) {
  std::string deep = repeat("[", 5000) + repeat("]", 5000);
  // Moved in: a copy of deep JSON would itself recurse.
  platform::InvokeBody body = json::parse(R"({"request":{"title":"T","body":)" + deep + "}}");
  EXPECT_EQ(read_request(body),
            std::unexpected(invalid("invalid type: sequence, expected a string")));
}

// The JSON is written without spaces, with shown before reason and an absent reason as null.
TEST(NotifyOutcome, IsWrittenCompactlyWithShownFirst) {
  EXPECT_EQ(to_json({true, std::nullopt}), R"({"shown":true,"reason":null})");
  EXPECT_EQ(to_json({false, "rate-limited"}), R"({"shown":false,"reason":"rate-limited"})");
}

// Instants are offsets in milliseconds from a fixed nonzero base, so each step's number reads as
// its time.
platform::MonotonicInstant at_ms(std::uint64_t ms) {
  return platform::MonotonicInstant{1000, 0} + platform::Duration::from_millis(ms);
}

// Five are admitted from 0 to 4000. At 10000 and 59900 all five are within 60 s, so both are
// refused. At 60000 the entry at 0 is exactly 60 s old and is pruned, so the request is admitted.
// At 60999 the entries from 1000 to 4000 plus 60000 make five, so it is refused. At 61000 the
// entry at 1000 goes and the request is admitted.
TEST(NotifyLimiter, AdmitsFiveInAnySixtySeconds) {
  NotifyLimiter limiter;
  const struct {
    std::uint64_t ms;
    bool admitted;
  } steps[] = {
      {0, true},      {1000, true},   {2000, true},  {3000, true},   {4000, true},
      {10000, false}, {59900, false}, {60000, true}, {60999, false}, {61000, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.ms);
    // before is a copy, so after a refusal recent must match it exactly.
    auto before = limiter.recent;
    EXPECT_EQ(limiter.admit(at_ms(step.ms)), step.admitted);
    if (!step.admitted) {
      EXPECT_EQ(limiter.recent, before) << "a refusal records nothing";
    }
    EXPECT_LE(limiter.recent.size(), NOTIFY_LIMIT);
  }
}

TEST(NotifyLimiter, AClockThatGoesBackKeepsTheLaterEntries) {
  NotifyLimiter limiter;
  for (std::uint64_t ms : {10000, 11000, 12000, 13000, 14000})
    ASSERT_TRUE(limiter.admit(at_ms(ms)));
  // An instant before every entry prunes nothing and counts all five.
  EXPECT_FALSE(limiter.admit(at_ms(0)));
  EXPECT_EQ(limiter.recent.size(), 5u);
  // At 75000 the newest entry, at 14000, is 61000 ms old, so all five are pruned and recent holds
  // only the new instant.
  EXPECT_TRUE(limiter.admit(at_ms(75000)));
  EXPECT_EQ(limiter.recent.size(), 1u);
}

// Pruning walks from the front and stops at the first entry that is not old enough. At 80000 the
// entry at 0 is removed. The entry at 90000 lies after now and ends the walk, so the stale entry
// at 1000 behind it stays, and the new instant is appended.
TEST(NotifyLimiter, PruningStopsAtAnEntryAfterNow) {
  NotifyLimiter limiter;
  limiter.recent = {at_ms(0), at_ms(90000), at_ms(1000)};
  EXPECT_TRUE(limiter.admit(at_ms(80000)));
  EXPECT_EQ(limiter.recent, (std::deque{at_ms(90000), at_ms(1000), at_ms(80000)}));
}

}  // namespace
}  // namespace brisca::notify
