// Built with a product origin and an asset host that do not parse: each
// parse of them is a fatal stop with its own message.
#include <gtest/gtest.h>

#include "config.h"
#include "windows.h"

namespace brisca {
namespace {

TEST(UnparsableConstant, ShellOriginIsAFatalStop) {
  ASSERT_EQ(SHELL_ORIGIN, "https://exa mple.com");
  EXPECT_DEATH(shell_origin(), "^shell origin is a valid URL\n$");
  EXPECT_DEATH((void)windows::shell_url("/directory"), "^shell origin is a valid URL\n$");
}

TEST(UnparsableConstant, LocalStartPageIsAFatalStop) {
  ASSERT_EQ(windows::LOCAL_START_PAGE, "http://bad host/index.html");
  EXPECT_DEATH(windows::local_page_url("path", "/directory"), "^local page URL is valid\n$");
  EXPECT_DEATH(windows::window_url("/directory"), "^local page URL is valid\n$");
}

}  // namespace
}  // namespace brisca
