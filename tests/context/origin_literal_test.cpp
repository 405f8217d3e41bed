/*
 * Checks set_origin_literal, which rewrites the quoted value on a script's single line of the form
 * const ORIGIN = "…"; and returns no value when that exact line is absent or repeated, or when the
 * new origin would need escaping.
 */
#include <gtest/gtest.h>

#include "origin_literal.h"

namespace context::tools {
namespace {

TEST(OriginLiteral, RewritesTheOneOriginLine) {
  const std::string script =
      "\"use strict\";\nconst ORIGIN = \"https://directory.briscatms.com\";\nfetch(ORIGIN);\n";
  // Writing the origin that is already there returns the script unchanged.
  EXPECT_EQ(set_origin_literal(script, "https://directory.briscatms.com"), script);
  EXPECT_EQ(
      set_origin_literal(script, "https://staging.example.test:8443"),
      "\"use strict\";\nconst ORIGIN = \"https://staging.example.test:8443\";\nfetch(ORIGIN);\n");
  // An empty literal is still a match and gets filled in.
  EXPECT_EQ(set_origin_literal("const ORIGIN = \"\";", "https://a.test"),
            "const ORIGIN = \"https://a.test\";");
}

TEST(OriginLiteral, FailsUnlessTheLineIsThereExactlyOnce) {
  // Indentation, a trailing comment, single quotes, let instead of const and two matching lines
  // are all refused, so the line must match exactly and only once.
  const char* scripts[] = {
      "",
      "const DEFAULT_PATH = \"/directory\";\n",
      "  const ORIGIN = \"https://a.test\";\n",
      "const ORIGIN = \"https://a.test\"; // product\n",
      "const ORIGIN = 'https://a.test';\n",
      "let ORIGIN = \"https://a.test\";\n",
      "const ORIGIN = \"https://a.test\";\nconst ORIGIN = \"https://b.test\";\n",
  };
  for (const char* script : scripts) {
    EXPECT_FALSE(set_origin_literal(script, "https://a.test").has_value()) << script;
  }
}

TEST(OriginLiteral, RefusesAnOriginThatNeedsEscaping) {
  // A quote, backslash or newline is refused rather than escaped.
  for (const char* origin : {"https://a.test\"", "https://a.test\\", "https://a.test\n"}) {
    EXPECT_FALSE(set_origin_literal("const ORIGIN = \"x\";\n", origin).has_value());
  }
}

}  // namespace
}  // namespace context::tools
