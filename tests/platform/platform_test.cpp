/*
 * Unit tests for the shared platform helpers: accelerator parsing, monotonic clock arithmetic, the
 * per-type state registry, plugin order in AppBuilder, threads with a chosen stack size, fatal
 * exits, module lookup, and the data folder chosen from the environment.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include "platform/app.h"
#include "platform/clock.h"
#include "platform/menu.h"
#include "platform/os.h"
#include "platform/state.h"

namespace platform {
namespace {

// The flags run ctrl-or-cmd, shift, alt, super. Modifiers match in any case, and the key is
// upper-cased. A key must be one character or F1 to F24. An unknown modifier, an empty key or a
// two-letter key gives nothing.
TEST(Accelerator, ParsesTheShellNotation) {
  const struct {
    const char* text;
    std::optional<Accelerator> expected;
  } cases[] = {
      {"CmdOrCtrl+K", Accelerator{true, false, false, false, "K"}},
      {"CmdOrCtrl+1", Accelerator{true, false, false, false, "1"}},
      {"ctrl+shift+f5", Accelerator{true, true, false, false, "F5"}},
      {"Alt+Super+Enter", Accelerator{false, false, true, true, "ENTER"}},
      {"", std::nullopt},
      {"CmdOrCtrl+", std::nullopt},
      {"Hyper+K", std::nullopt},
      {"CmdOrCtrl+KK", std::nullopt},
      {"F10", Accelerator{false, false, false, false, "F10"}},
      {"CmdOrCtrl+F12", Accelerator{true, false, false, false, "F12"}},
      {"Shift+F24", Accelerator{false, true, false, false, "F24"}},
      {"F25", std::nullopt},
      {"F0", std::nullopt},
      {"F99", std::nullopt},
      {"Fx", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_accelerator(c.text), c.expected);
  }
}

TEST(Clock, ElapsedIsCheckedOrSaturating) {
  MonotonicInstant a{10, 900'000'000}, b{12, 100'000'000};
  // 12.1 s minus 10.9 s borrows a second: 100,000,000 - 900,000,000 + 1,000,000,000 gives
  // 200,000,000 ns, and 12 - 10 - 1 gives 1 s.
  EXPECT_EQ(checked_elapsed(a, b), (Duration{1, 200'000'000}));
  // Going back in time is not representable: the checked form gives nothing, and the saturating
  // form clamps to zero.
  EXPECT_EQ(checked_elapsed(b, a), std::nullopt);
  EXPECT_EQ(saturating_elapsed(b, a), (Duration{0, 0}));
  EXPECT_EQ((a + Duration{1, 200'000'000}), b);
  EXPECT_EQ(Duration::from_millis(1500), (Duration{1, 500'000'000}));
}

TEST(StateRegistry, HoldsOneValuePerType) {
  StateRegistry states;
  states.manage<int>(7);
  EXPECT_EQ(states.get<int>(), 7);
  EXPECT_EQ(states.try_get<double>(), nullptr);
  // A second manage of the same type, or a get of an unmanaged type, ends the process with that
  // message, so EXPECT_DEATH runs each in a child.
  EXPECT_DEATH(states.manage<int>(8), "already being managed");
  EXPECT_DEATH(states.get<double>(), "is not managed");
}

// Records its name when started; started_ is a reference, so the vector must outlive the plugin.
class NamedPlugin final : public Plugin {
 public:
  NamedPlugin(std::string name, std::vector<std::string>& started)
      : name_(std::move(name)), started_(started) {}
  std::string_view name() const override { return name_; }
  Status start(App&) override {
    started_.push_back(name_);
    return {};
  }
  std::string name_;
  std::vector<std::string>& started_;
};

class ListingBuilder final : public AppBuilder {
 public:
  // build is never called; the class only exposes plugins_ so the test can read the names.
  Result<std::unique_ptr<App>> build(context::ShellContext) override { return error("unused"); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& p : plugins_) out.emplace_back(p->name());
    return out;
  }
};

TEST(AppBuilder, KeepsPluginOrderAndReplacesASameNamedOneInPlace) {
  std::vector<std::string> started;
  ListingBuilder builder;
  // The third plugin shares the first one's name and replaces it at position one, so the list
  // stays two long in first-seen order.
  builder.plugin(std::make_unique<NamedPlugin>("single-instance", started))
      .plugin(std::make_unique<NamedPlugin>("deep-link", started))
      .plugin(std::make_unique<NamedPlugin>("single-instance", started));
  EXPECT_EQ(builder.names(), (std::vector<std::string>{"single-instance", "deep-link"}));
}

TEST(Thread, RunsTheBodyWithTheRequestedStack) {
  std::size_t stack = 0;
  auto done = os::run_on_thread("brisca-context", 8 * 1024 * 1024, [&] {
    pthread_attr_t attr;
    // Reads the running thread's own attributes. The system may round the stack up, hence the
    // check is at least, not equal.
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
  });
  ASSERT_TRUE(done);
  EXPECT_GE(stack, 8u * 1024 * 1024);
}

TEST(Thread, ImpossibleStackIsAnOsError) {
  // A one-byte stack is refused by thread creation with code 22, and the code and its message are
  // formatted into the error string.
  auto done = os::run_on_thread("too-small", 1, [] {});
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "Os { code: 22, message: \"Invalid argument\" }");
}

TEST(Fatal, WritesTheMessageAndEndsAtOnce) {
  // The anchors require the output to be exactly the message and one newline.
  EXPECT_DEATH(fatal("shell origin is a valid URL"), "^shell origin is a valid URL\n$");
  EXPECT_DEATH(fail_setup("boom"),
               "^Failed to setup app: error encountered during setup hook: boom\n$");
}

// The C library is on the library path but not next to this program.
TEST(ModuleEntry, ComesOnlyFromTheProgramsFolder) {
  auto program = os::program_file();
  ASSERT_TRUE(program) << program.error();
  // The search is confined to the program's folder, so the libc loaded from the library path is
  // not found, and the error names the path that was tried.
  auto entry = os::module_entry("libc.so.6", "malloc");
  ASSERT_FALSE(entry);
  EXPECT_NE(entry.error().find((program->parent_path() / "libc.so.6").string()), std::string::npos)
      << entry.error();
}

TEST(DataDir, FollowsXdgDataHome) {
  ::setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(os::local_data_dir(), "/srv/data");
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  ::setenv("HOME", "/home/u", 1);
  // A relative XDG_DATA_HOME is ignored, and HOME/.local/share is used.
  EXPECT_EQ(os::local_data_dir(), "/home/u/.local/share");
  ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace platform
