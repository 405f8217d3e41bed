/*
 * Checks two things. serve_local_asset must answer with the shell context's embedded files, and
 * is_local_asset_url must accept only the asset addresses. One ShellContext is built for the whole
 * suite and shared by every fixture test. Pages receive a policy header from policy_header, while
 * other files carry only a content type.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <brisca/build_config.h>

#include "context/shell_context.h"
#include "platform/local_assets.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

class LocalAssetsTest : public ::testing::Test {
 protected:
  // Built once before the suite's first test and deleted after its last, so each test reads the
  // same context through the static pointer.
  static void SetUpTestSuite() {
    context_ =
        new context::ShellContext(context::application_context(context::embedded_start_page()));
  }
  static void TearDownTestSuite() { delete context_; }
  static inline context::ShellContext* context_ = nullptr;
};

TEST_F(LocalAssetsTest, ServesEachFileWithItsContentType) {
  const std::pair<const char*, const char*> files[] = {
      {"/boot.js", "text/javascript"},       {"/boot.css", "text/css"},
      {"/logo-white.svg", "image/svg+xml"},  {"/interchange.webp", "image/webp"},
      {"/boot.test.mjs", "text/javascript"},
  };
  for (auto [path, type] : files) {
    SCOPED_TRACE(path);
    // The body must equal the embedded file exactly. The only header is Content-Type, matched by
    // substring so a suffix such as a charset may follow.
    auto response = serve_local_asset(*context_, path);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, context_->embedded_files->get(path));
    EXPECT_THAT(response.headers, ElementsAre(Pair("Content-Type", HasSubstr(type))));
  }
}

TEST_F(LocalAssetsTest, PagesCarryThePolicyAndTheQueryNamesNoFile) {
  // The query is not part of the file name: the path resolves to /index.html and gets that page's
  // policy.
  auto response = serve_local_asset(*context_, "/index.html?path=%2Fdirectory");
  EXPECT_EQ(response.status, 200);
  ASSERT_EQ(response.headers.size(), 2u);
  EXPECT_THAT(response.headers[0], Pair("Content-Type", HasSubstr("text/html")));
  EXPECT_EQ(response.headers[1], std::make_pair(std::string("Content-Security-Policy"),
                                                context::policy_header(*context_, "/index.html")));
  EXPECT_THAT(response.headers[1].second,
              HasSubstr("connect-src 'self' " + std::string(brisca::build::SHELL_ORIGIN)));
}

TEST_F(LocalAssetsTest, UnknownPathsAreNotFound) {
  // Lookup is exact. The root, an empty path, different case, no leading slash and a dot-dot path
  // all miss.
  for (const char* path : {"/", "", "/INDEX.html", "index.html", "/../index.html", "/missing.js"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(serve_local_asset(*context_, path).status, 404);
  }
}

// Three forms are accepted: the exact asset host over http or https on any port, and the asset
// scheme with host exactly localhost. A prefix, suffix, subdomain, other host or other scheme is
// rejected.
TEST(LocalAssetOrigin, RecognisesTheThreeFormsOnAnyPort) {
  const std::string host(brisca::build::ASSET_HOST);
  const std::pair<std::string, bool> cases[] = {
      {"http://" + host + "/index.html", true},
      {"https://" + host + ":8443/x", true},
      {"brisca-asset://localhost/index.html", true},
      {"brisca-asset://elsewhere/index.html", false},
      {"http://other.localhost/", false},
      {"http://x." + host + "/index.html", false},
      {"http://" + host + ".evil/index.html", false},
      {"https://evil" + host + "/index.html", false},
      {"brisca-asset://x.localhost/index.html", false},
      {"brisca-asset://localhost.evil/index.html", false},
      {"ftp://" + host + "/", false},
      {"about:blank", false},
  };
  for (const auto& [text, local] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(is_local_asset_url(*url::Url::parse(text)), local);
  }
}

}  // namespace
}  // namespace platform
