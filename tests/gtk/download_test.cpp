// Downloads in a real web view: the window's page saves into the download
// folder the desktop's user folders name, under safe names that never
// replace a file; a frame of another origin saves nothing without a click.
#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "desktop_harness.h"
#include "platform/log.h"
#include "test_handlers.h"

namespace {

namespace fs = std::filesystem;
using desktop::record;

// Everything but the last click is the pages' own doing, without a user's
// gesture (script that the test runs in the page would count as one). The
// page downloads twice under one name, then a blob with a hidden name, one
// after the other: a link clicked while another's download is being decided
// cancels it. The test says when to go on with a cookie. Two frames of
// another origin try a download link and a blob.
constexpr const char* PAGE = R"(<!doctype html>
<iframe src="http://localhost:{PORT}/frame.html?link"
        style="position:fixed;left:0;top:0;width:400px;height:200px;border:0"></iframe>
<iframe src="http://localhost:{PORT}/frame.html?blob"></iframe>
<a id="first" download="report.txt" href="/first.txt">first</a>
<a id="second" download="report.txt" href="/second.txt">second</a>
<script>
const steps = [
  () => document.getElementById('first').click(),
  () => document.getElementById('second').click(),
  () => {
    const blob = document.createElement('a');
    blob.href = URL.createObjectURL(new Blob(['blob body']));
    blob.download = '.notes.txt';
    document.body.append(blob);
    blob.click();
  },
];
let next = 0;
setInterval(() => {
  if (next < steps.length && (next === 0 || document.cookie.includes('step=' + next))) steps[next++]();
}, 50);
</script>)";

constexpr const char* FRAME = R"(<!doctype html>
<a download="clicked.txt" href="/clicked.txt"
   style="display:block;width:400px;height:200px;background:#c00">click</a>
<script>
addEventListener('load', () => {
  const link = document.createElement('a');
  if (location.search === '?link') {
    link.href = '/frame.txt';
    link.download = 'frame.txt';
  } else {
    link.href = URL.createObjectURL(new Blob(['frame blob']));
    link.download = 'frame-blob.txt';
  }
  document.body.append(link);
  link.click();
});
</script>)";

constexpr unsigned PAGE_DOWNLOADS = 3;
constexpr unsigned FRAME_DOWNLOADS = 2;

// A user's real click on the frame's download link.
void click_in_frame() {
  g_spawn_command_line_sync(
      "xdotool search --name ^main$ windowactivate --sync %1 mousemove --window %1 100 100 click 1",
      nullptr, nullptr, nullptr, nullptr);
}

// Lets the page take its next step.
void go_on(unsigned step) {
  auto* view = desktop::web_view("main");
  auto* cookies =
      webkit_network_session_get_cookie_manager(webkit_web_view_get_network_session(view));
  SoupCookie* cookie = soup_cookie_new("step", std::to_string(step).c_str(), "127.0.0.1", "/", -1);
  webkit_cookie_manager_add_cookie(cookies, cookie, nullptr, nullptr, nullptr);
  soup_cookie_free(cookie);
}

// Records the log; once the pages' downloads are over, clicks in the frame,
// and ends the loop when that download is saved.
struct DownloadSink final : platform::log::Sink {
  void write(platform::log::Level level, std::string_view target,
             std::string_view message) override {
    record("log " + std::string(platform::log::level_word(level)) + " " + std::string(target) +
           " " + std::string(message));
    if (message.starts_with("saved the download") && ++saved < PAGE_DOWNLOADS) go_on(saved);
    if (message.starts_with("refused a download")) ++refused;
    if (saved == PAGE_DOWNLOADS && refused == FRAME_DOWNLOADS && !clicked) {
      clicked = true;
      click_in_frame();
    }
    if (saved == PAGE_DOWNLOADS + 1) desktop::quit();
  }
  unsigned saved = 0;
  unsigned refused = 0;
  bool clicked = false;
};

std::map<std::string, std::string> files_under(const fs::path& folder) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() && !entry.is_symlink()) continue;
    std::ostringstream text;
    text << std::ifstream(entry.path()).rdbuf();
    files[fs::relative(entry.path(), folder).string()] = text.str();
  }
  return files;
}

TEST(Download, SavedInTheNamedFolderUnderFreeSafeNamesAndNeverFromAFrameWithoutAClick) {
  const fs::path home = g_get_home_dir();
  const fs::path config = g_get_user_config_dir();
  fs::create_directories(config);
  std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n";
  const auto home_before = files_under(home);

  auto result = desktop::run_in_child([] {
    platform::log::install(std::make_shared<DownloadSink>(), platform::log::Level::Info);
    unsigned port = desktop::start_server({
        {"/page.html", {200, "text/html", PAGE}},
        {"/frame.html", {200, "text/html", FRAME}},
        {"/first.txt", {200, "text/plain", "first"}},
        {"/second.txt", {200, "text/plain", "second"}},
        {"/frame.txt", {200, "text/plain", "from the frame"}},
        {"/clicked.txt", {200, "text/plain", "clicked"}},
    });
    desktop::run_app([port](platform::App& app) -> platform::Status {
      desktop::after_ms(30000, [] { desktop::quit(); });
      auto settings = desktop::window_settings(
          "main", "http://127.0.0.1:" + std::to_string(port) + "/page.html");
      auto window = app.create_window(std::move(settings));
      if (!window) return platform::error(window.error());
      return {};
    });
  });
  fs::remove(config / "user-dirs.dirs");
  const auto folder_files = files_under(home / "Fetched");
  fs::remove_all(home / "Fetched");
  ASSERT_EQ(result.exit_code, 0) << result.errors;

  // The two of one name start together, so either may be first.
  auto reports = folder_files;
  const auto take = [&reports](const std::string& name) {
    auto file = reports.extract(name);
    return file ? file.mapped() : "(missing)";
  };
  EXPECT_EQ(take("notes.txt"), "blob body");
  EXPECT_EQ(take("clicked.txt"), "clicked");
  EXPECT_TRUE((reports == std::map<std::string, std::string>{{"report.txt", "first"},
                                                             {"report (1).txt", "second"}}) ||
              (reports == std::map<std::string, std::string>{{"report.txt", "second"},
                                                             {"report (1).txt", "first"}}))
      << testing::PrintToString(folder_files) << testing::PrintToString(result.lines);
  auto home_after = files_under(home);
  std::erase_if(home_after, [](const auto& file) { return file.first.starts_with("Fetched/"); });
  EXPECT_EQ(home_after, home_before);

  const auto folder = (home / "Fetched").string();
  auto saved =
      desktop::lines_with(result.lines, "log INFO brisca_platform::gtk saved the download");
  ASSERT_EQ(saved.size(), 4u) << testing::PrintToString(result.lines);
  for (const auto& [name, content] : folder_files) {
    const auto as = " as " + folder + "/" + name;
    const auto source = name == "notes.txt" ? "saved the download from blob:http://127.0.0.1:"
                                            : "/" + content + ".txt" + as;
    EXPECT_EQ(std::ranges::count_if(saved,
                                    [&](const std::string& line) {
                                      return line.ends_with(as) &&
                                             line.find(source) != std::string::npos;
                                    }),
              1)
        << name << " " << testing::PrintToString(saved);
  }
  auto refused = desktop::lines_with(
      result.lines,
      "log WARN brisca_platform::gtk refused a download that a frame started without a user "
      "gesture: ");
  ASSERT_EQ(refused.size(), 2u) << testing::PrintToString(result.lines);
  std::ranges::sort(refused);  // the frame's two start together
  EXPECT_NE(refused[0].find("gesture: blob:http://localhost:"), std::string::npos) << refused[0];
  EXPECT_TRUE(refused[1].ends_with("/frame.txt")) << refused[1];
}

}  // namespace
