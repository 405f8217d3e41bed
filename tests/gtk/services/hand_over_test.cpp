/*
 * Tests the hand-over codec. A frame is a little-endian 32-bit length and then a payload: a count
 * of texts, then the working directory, the activation token and each argument, each text a 32-bit
 * length followed by its bytes. Payloads are built by hand with u32 and text. encode_hand_over is
 * round-tripped through decode_hand_over_payload. The tests also check which bad payloads decode
 * refuses, how frame_progress rates partial input, and which messages encode refuses.
 */
#include "hand_over.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::gtk {
namespace {

// The lowest byte goes first, so u32(3) gives 03 00 00 00 and u32(256) gives 00 01 00 00.
std::string u32(std::uint32_t value) {
  std::string out;
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>((value >> shift) & 0xff));
  return out;
}

// One text as the codec lays it out, its byte length then its unterminated bytes; text("/") is
// five bytes.
std::string text(const std::string& value) {
  return u32(static_cast<std::uint32_t>(value.size())) + value;
}

// The count, then the directory "/", the empty token, the program path "prog"
// and the length of one more argument, each text after its length.
constexpr std::size_t PAYLOAD_BESIDES_ONE_ARG = 4 + (4 + 1) + 4 + (4 + 4) + 4;

// The payload comes out at exactly size bytes: 25 bytes of framing around a second argument of
// size - 25 x's, so with_payload_of(100) carries 75 x's. size below 25 would wrap the subtraction.
HandOver with_payload_of(std::size_t size) {
  return {{"prog", std::string(size - PAYLOAD_BESIDES_ONE_ARG, 'x')}, "/"};
}

// With the directory and the token, the payload counts count + 2 texts, so
// with_args(MAX_HAND_OVER_ARGS - 2) sits exactly on the bound.
HandOver with_args(std::size_t count) { return {std::vector<std::string>(count, "a"), "/"}; }

TEST(HandOverMessage, RoundTrips) {
  // Limits that must pass unchanged: payload and text count at their caps, a token of the largest
  // length, and empty, blank, multiline, non-ASCII and long arguments next to an empty directory.
  const HandOver cases[] = {
      with_payload_of(MAX_HAND_OVER_PAYLOAD),
      with_args(MAX_HAND_OVER_ARGS - 2),
      {{"/usr/bin/brisca-directory"}, "/home/ann"},
      {{"/usr/bin/brisca-directory", "brisca://freight-scout/directory"},
       "/",
       "openbox-1234-host-x_TIME5678"},
      {{"prog", "", "two words", "line\nbreak", "ünïcödé", std::string(1000, 'x')}, "", "wl-token"},
      {{"prog"}, "/", std::string(MAX_ACTIVATION_TOKEN, 't')},
  };
  for (const auto& message : cases) {
    auto frame = encode_hand_over(message);
    ASSERT_TRUE(frame) << frame.error();
    ASSERT_GE(frame->size(), HAND_OVER_PREFIX);
    EXPECT_EQ(announced_payload_length(*frame), frame->size() - HAND_OVER_PREFIX);
    auto decoded = decode_hand_over_payload(std::string_view(*frame).substr(HAND_OVER_PREFIX));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->args, message.args);
    EXPECT_EQ(decoded->cwd, message.cwd);
    EXPECT_EQ(decoded->activation_token, message.activation_token);
  }
}

TEST(HandOverMessage, AnUnusableActivationTokenIsDroppedAndTheRestKept) {
  const std::string tokens[] = {std::string(MAX_ACTIVATION_TOKEN + 1, 't'),
                                "two words",
                                "tab\there",
                                "line\nbreak",
                                "ünïcödé",
                                "del\x7f"};
  for (const auto& token : tokens) {
    SCOPED_TRACE(token);
    // Three texts, directory, token and program path; decoding still succeeds and only the token
    // is emptied.
    auto decoded = decode_hand_over_payload(u32(3) + text("/") + text(token) + text("prog"));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->activation_token, "");
    EXPECT_EQ(decoded->args, std::vector<std::string>{"prog"});
    // Encoding accepts the message as well, emptying the token rather than failing.
    auto frame = encode_hand_over({{"prog"}, "/", token});
    ASSERT_TRUE(frame);
    auto sent = decode_hand_over_payload(std::string_view(*frame).substr(HAND_OVER_PREFIX));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->activation_token, "") << "a second copy sends no unusable token";
  }
}

// "no program path" shows the count must cover the directory, the token and at least one argument,
// and "trailing byte" shows that the payload must be used up exactly.
TEST(HandOverMessage, RefusesMalformedPayloads) {
  const struct {
    const char* what;
    std::string payload;
  } cases[] = {
      {"empty", ""},
      {"count cut short", u32(3).substr(0, 3)},
      {"no program path", u32(2) + text("/") + text("")},
      {"no token either", u32(1) + text("/")},
      {"count beyond the bound", u32(MAX_HAND_OVER_ARGS + 1) + text("/") + text("") + text("p")},
      {"fewer texts than counted", u32(4) + text("/") + text("") + text("p")},
      {"text longer than what follows", u32(3) + text("/") + text("") + u32(50) + "short"},
      {"trailing byte", u32(3) + text("/") + text("") + text("p") + "x"},
      {"NUL inside a text", u32(3) + text("/") + text("") + text(std::string("a\0b", 3))},
      {"over the size cap",
       u32(3) + text("/") + text("") + text(std::string(MAX_HAND_OVER_PAYLOAD, 'x'))},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(decode_hand_over_payload(c.payload)) << c.what;
  }
}

// The running copy reads a client until its frame is whole, and drops it at
// once when the bytes cannot become one frame.
TEST(HandOverMessage, FrameProgressOfTheBytesReceivedSoFar) {
  auto frame = [](std::string payload) {
    return u32(static_cast<std::uint32_t>(payload.size())) + payload;
  };
  const std::string whole = frame(u32(3) + text("/") + text("") + text("p"));
  // A prefix over the cap is Malformed from its four bytes alone, while one at the cap stays
  // Incomplete until its payload arrives; bytes past the announced end are Malformed, never kept
  // for a next frame.
  const struct {
    const char* what;
    std::string received;
    FrameProgress progress;
  } cases[] = {
      {"nothing yet", "", FrameProgress::Incomplete},
      {"part of the length", whole.substr(0, 3), FrameProgress::Incomplete},
      {"the length alone", whole.substr(0, HAND_OVER_PREFIX), FrameProgress::Incomplete},
      {"one byte short", whole.substr(0, whole.size() - 1), FrameProgress::Incomplete},
      {"whole", whole, FrameProgress::Complete},
      {"more bytes than announced", whole + "extra", FrameProgress::Malformed},
      {"one byte more than announced", whole + "x", FrameProgress::Malformed},
      {"length over the cap", u32(MAX_HAND_OVER_PAYLOAD + 1), FrameProgress::Malformed},
      {"length at the cap, still arriving", u32(MAX_HAND_OVER_PAYLOAD), FrameProgress::Incomplete},
      {"whole at the cap", encode_hand_over(with_payload_of(MAX_HAND_OVER_PAYLOAD)).value(),
       FrameProgress::Complete},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frame_progress(c.received), c.progress) << c.what;
  }
}

// Refused, not truncated: no program path, a payload one byte over the cap, and one text over the
// bound (MAX_HAND_OVER_ARGS - 1 arguments plus the directory and the token).
TEST(HandOverMessage, RefusesWhatTheRunningCopyWouldDrop) {
  EXPECT_FALSE(encode_hand_over({{}, "/"}));
  EXPECT_FALSE(encode_hand_over(with_payload_of(MAX_HAND_OVER_PAYLOAD + 1)));
  EXPECT_FALSE(encode_hand_over(with_args(MAX_HAND_OVER_ARGS - 1)));
}

}  // namespace
}  // namespace platform::gtk
