// Page-command requests: every text a page can send is refused or decoded,
// and a refused call never has its arguments read.
#include <gtest/gtest.h>

#include <string>

#include "context/access_table.h"
#include "platform/command.h"
#include "platform/command_request.h"
#include "platform/window.h"
#include "url/label_pattern.h"

namespace platform {
namespace {

using nlohmann::json;

// Wraps inner in depth pairs of brackets; for example, nested(3, "1") gives "[[[1]]]", a depth of
// 3.
std::string nested(std::size_t depth, std::string_view inner = "") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

// The name becomes the test's suffix, and id is the id the refusal must still report, or null JSON
// when none is readable.
struct Refused {
  const char* name;
  std::string text;
  json id;  // what the refusal still names
};

class RefusedRequest : public testing::TestWithParam<Refused> {};

// Every refusal carries the same message. Only the id differs between cases, and it is kept only
// when the request is an object with a readable id.
TEST_P(RefusedRequest, IsMalformedAndKeepsOnlyAReadableId) {
  auto decoded = decode_command_request(GetParam().text);
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error().message, "malformed command request");
  EXPECT_EQ(decoded.error().id, GetParam().id);
}

// SHORT_ID is exactly at the id limit and decodes below. IdTooLong adds one 'x' to go one byte
// over.
const std::string SHORT_ID(MAX_REQUEST_ID_BYTES, 'i');
const std::string LONG_NAME(MAX_COMMAND_NAME_BYTES + 1, 'c');

// JustOverTheDepthLimit nests MAX_COMMAND_REQUEST_DEPTH arrays inside the outer object, a depth of
// the limit plus one. The deepest accepted case below uses one array fewer. OverTheSizeCap names
// no id, while UnclosedBomb, smaller than the cap, keeps id 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRequest,
    testing::Values(
        Refused{"Empty", "", json()}, Refused{"NotJson", "{id:1}", json()},
        Refused{"TrailingText", R"({"id":1,"cmd":"a"} x)", json(1)},
        Refused{"Array", R"([{"id":1,"cmd":"a"}])", json()},
        Refused{"String", R"("native_info")", json()},
        Refused{"NoCommand", R"({"id":7,"args":{}})", json(7)},
        Refused{"CommandNotAString", R"({"id":7,"cmd":42})", json(7)},
        Refused{"CommandAnObject", R"({"id":7,"cmd":{"toString":"native_info"}})", json(7)},
        Refused{"CommandAnArray", R"({"id":7,"cmd":["native_info"]})", json(7)},
        Refused{"CommandNull", R"({"id":7,"cmd":null})", json(7)},
        Refused{"CommandTooLong", R"({"id":7,"cmd":")" + LONG_NAME + R"("})", json(7)},
        Refused{"IdAnObject", R"({"id":{"a":1},"cmd":"a"})", json()},
        Refused{"IdAnArray", R"({"id":[1],"cmd":"a"})", json()},
        Refused{"IdNull", R"({"id":null,"cmd":"a"})", json()},
        Refused{"IdTrue", R"({"id":true,"cmd":"a"})", json()},
        Refused{"IdTooLong", R"({"id":")" + SHORT_ID + R"(x","cmd":"a"})", json()},
        Refused{"IdDepthBomb", R"({"id":)" + nested(50000) + R"(,"cmd":"a"})", json()},
        Refused{"ArgsDepthBomb", R"({"id":3,"cmd":"a","args":)" + nested(50000) + "}", json(3)},
        Refused{"ObjectDepthBomb",
                R"({"id":3,"cmd":"a","args":)" +
                    [] {
                      // Builds 30000 nested objects of the form {"a":...}, closed around a 1, to
                      // test depth through objects and not only arrays.
                      std::string text;
                      for (int i = 0; i < 30000; ++i) text += R"({"a":)";
                      return text + "1" + std::string(30000, '}');
                    }() +
                    "}",
                json(3)},
        Refused{"UnknownMemberDepthBomb", R"({"id":3,"cmd":"a","x":)" + nested(50000) + "}",
                json(3)},
        Refused{"UnclosedBomb", R"({"id":3,"cmd":"a","args":)" + std::string(100000, '['), json(3)},
        Refused{"JustOverTheDepthLimit",
                R"({"id":3,"cmd":"a","args":)" + nested(MAX_COMMAND_REQUEST_DEPTH) + "}", json(3)},
        Refused{
            "OverTheSizeCap",
            R"({"id":3,"cmd":"a","args":")" + std::string(MAX_COMMAND_REQUEST_BYTES, 'x') + "\"}",
            json()},
        Refused{"InvalidUtf8", "{\"id\":3,\"cmd\":\"a\",\"args\":\"\xff\xfe\"}", json(3)},
        Refused{"LoneSurrogate", R"({"id":3,"cmd":"a","args":"\ud800"})", json(3)},
        Refused{"BytesNotAString", R"({"id":3,"cmd":"a","bytes":[1,2]})", json(3)},
        Refused{"ArgsAndBytes", R"({"id":3,"cmd":"a","args":{},"bytes":"AA=="})", json(3)},
        Refused{"RepeatedCommand", R"({"id":3,"cmd":"a","cmd":"b"})", json(3)},
        Refused{"RepeatedArgs", R"({"id":3,"cmd":"a","args":1,"args":2})", json(3)}),
    [](const auto& info) { return std::string(info.param.name); });

// Decoding happens in two steps: the header (id and command) first, then the body only on request.
// A missing args becomes an empty object, bytes become a byte vector, and a missing id becomes
// null.
TEST(CommandRequest, DecodesTheHeaderAndReadsTheBodyOnRequest) {
  struct Case {
    std::string text;
    json id;
    std::string command;
    InvokeBody body;
  };
  // With the outer object this reaches exactly MAX_COMMAND_REQUEST_DEPTH, the deepest text still
  // accepted.
  const std::string deepest_args = nested(MAX_COMMAND_REQUEST_DEPTH - 1, "1");
  const Case cases[] = {
      {R"({"id":1,"cmd":"native_info"})", json(1), "native_info", json::object()},
      {R"({"cmd":"native_info","args":{"a":[1,{"b":null}]},"id":"x-1"})", json("x-1"),
       "native_info", json::parse(R"({"a":[1,{"b":null}]})")},
      {R"({"id":-2.5,"cmd":"n","args":"text"})", json(-2.5), "n", json("text")},
      {R"({"id":18446744073709551615,"cmd":"n","args":null})", json(18446744073709551615ull), "n",
       json()},
      {R"({"id":")" + SHORT_ID + R"(","cmd":"n","args":[]})", json(SHORT_ID), "n", json::array()},
      {R"({"cmd":"n","other":{"id":5,"cmd":"x","args":9}})", json(), "n", json::object()},
      {R"({"id":1,"cmd":"\u006e","args":)" + deepest_args + "}", json(1), "n",
       json::parse(deepest_args)},
      {R"({"id":1,"cmd":"bytes","bytes":"AAEC/w=="})", json(1), "bytes",
       std::vector<std::uint8_t>{0, 1, 2, 255}},
      {R"({"id":1,"cmd":"bytes","bytes":"aGk="})", json(1), "bytes",
       std::vector<std::uint8_t>{'h', 'i'}},
      {R"({"id":1,"cmd":"bytes","bytes":""})", json(1), "bytes", std::vector<std::uint8_t>{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto decoded = decode_command_request(c.text);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
    EXPECT_EQ(decoded->id, c.id);
    EXPECT_EQ(decoded->command, c.command);
    auto body = decode_command_body(std::move(*decoded));
    ASSERT_TRUE(body.has_value()) << body.error();
    EXPECT_EQ(*body, c.body);
  }
}

TEST(CommandRequest, RefusesBytesThatAreNotBase64WhenTheBodyIsRead) {
  // The header of each text decodes, and only reading the body fails. The cases are a missing
  // padding character, padding in the middle, too much padding, a character outside the alphabet,
  // an escaped newline and leading padding.
  for (const char* bytes : {"AAE", "AA=A", "A===", "AA*=", "AAEC\\n", "=AAA"}) {
    SCOPED_TRACE(bytes);
    const std::string text = std::string(R"({"cmd":"b","bytes":")") + bytes + "\"}";
    auto decoded = decode_command_request(text);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decode_command_body(std::move(*decoded)), error("malformed command request"));
  }
}

// The frame is 21 bytes, and the x's are inserted between the empty quotes of args: 21 plus (cap
// minus 21) is exactly the cap and is accepted, while one more byte is refused.
TEST(CommandRequest, TheSizeCapCountsBytes) {
  const std::string frame = R"({"cmd":"n","args":""})";
  std::string fits = frame;
  fits.insert(fits.size() - 2, MAX_COMMAND_REQUEST_BYTES - frame.size(), 'x');
  EXPECT_TRUE(decode_command_request(fits).has_value());
  fits.insert(fits.size() - 2, "x");
  EXPECT_FALSE(decode_command_request(fits).has_value());
}

// The access check runs before anything of the arguments is read.
class DispatchTest : public testing::Test {
 protected:
  // Only the label is used by dispatch here. app() aborts, so any use of it ends the test.
  struct NoWebView final : WebView {
    const std::string& label() const override { return name; }
    App& app() const override { std::abort(); }
    Status navigate(const url::Url&) override { return {}; }
    std::string name = "main";
  };
  // Keeps each answer as text, in order, so the tests can compare the full sequence.
  struct Answers final : InvokeResolver {
    void resolve(std::string text) override { answers.push_back("resolve " + text); }
    void reject(json error) override { answers.push_back("reject " + error.dump()); }
    std::vector<std::string> answers;
  };

  // Grants command "n" only to https pages on a.test, in windows labelled "main".
  void SetUp() override {
    url::UrlPatternInit init;
    init.protocol = "https";
    init.hostname = "a.test";
    context::AccessEntry entry{
        context::RemotePage{"https://a.test/*", *url::UrlPattern::parse(init)},
        {*url::LabelPattern::compile("main")},
        {},
        std::nullopt};
    access.allowed_commands["n"].push_back(std::move(entry));
    access.app_manifest_present = true;
  }

  void dispatch(const std::string& page, const std::string& command) {
    CallOrigin origin{"main", "main", *url::Url::parse(page)};
    dispatch_page_command(
        access,
        [this](Invoke& invoke) {
          handled.push_back(invoke.command);
          invoke.resolver->resolve("1");
          return true;
        },
        webview, origin, command,
        [this]() -> Result<InvokeBody> {
          ++body_reads;
          return error("malformed command request");
        },
        resolver);
  }

  context::AccessTable access;
  NoWebView webview;
  std::shared_ptr<Answers> resolver = std::make_shared<Answers>();
  std::vector<std::string> handled;
  int body_reads = 0;
};

TEST_F(DispatchTest, ARefusedCallNeverReadsItsBody) {
  // A foreign origin and an unknown command get the same "not allowed by ACL" answer, and neither
  // reads the body.
  dispatch("https://other.test/", "n");
  dispatch("https://a.test/", "unknown");
  EXPECT_EQ(body_reads, 0);
  EXPECT_EQ(resolver->answers,
            (std::vector<std::string>{R"(reject "Command n not allowed by ACL")",
                                      R"(reject "Command unknown not allowed by ACL")"}));
}

// The access check admits the call and the body is read once. The read fails, so the call is
// rejected and the handler never runs.
TEST_F(DispatchTest, AnAdmittedCallWithAnUnreadableBodyNeverReachesTheHandler) {
  dispatch("https://a.test/x", "n");
  EXPECT_EQ(body_reads, 1);
  EXPECT_TRUE(handled.empty());
  EXPECT_EQ(resolver->answers, std::vector<std::string>{R"(reject "malformed command request")"});
}

}  // namespace
}  // namespace platform
