// decide_navigation on a mix of targets a product window meets: its own
// pages, the start page, sign-in and payment pages, blank frames, links out
// (mostly dropped by the throttle), sign-in providers, refused schemes and a
// doubled redirect. Prints ns per decision; the goal is under 1 µs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <unistd.h>

#include "lib.h"
#include "navigation_policy.h"
#include "platform/log.h"
#include "platform/testing/test_app.h"

namespace {

struct NullSink final : platform::log::Sink {
  void write(platform::log::Level, std::string_view, std::string_view) override {}
};

std::vector<url::Url> targets() {
  const std::string product(brisca::build::SHELL_ORIGIN);
  const char* texts[] = {
      "/dashboard/carriers?view=find",
      "/carriers/4711",
      "/watches",
      "/dashboard/carriers?view=list&page=3",
      "/carriers/98/relationships#notes",
      "/settings/profile",
  };
  std::vector<url::Url> out;
  for (const char* path : texts) out.push_back(*url::Url::parse(product + path));
  out.push_back(*url::Url::parse("http://" + std::string(brisca::build::ASSET_HOST) +
                                 "/index.html?path=%2Fdashboard"));
  for (const char* text : {
           "brisca-asset://localhost/boot.js",
           "about:blank",
           "https://auth.briscatms.com/authorize?client_id=desktop",
           "https://checkout.stripe.com/c/pay/cs_test_1",
           "https://challenges.cloudflare.com/cdn-cgi/challenge-platform/h/b/orchestrate",
           "https://www.fmcsa.dot.gov/registration",
           "mailto:dispatch@example.com",
           "https://accounts.google.com/o/oauth2/v2/auth?client_id=1",
           "https://github.com/login/oauth/authorize?client_id=2",
           "data:text/html,x",
       }) {
    out.push_back(*url::Url::parse(text));
  }
  out.push_back(*url::Url::parse(product + "/dashboard,%20/dashboard?view=find"));
  return out;
}

void DecideNavigation(benchmark::State& state) {
  auto folder =
      std::filesystem::temp_directory_path() / ("brisca-bench-" + std::to_string(::getpid()));
  ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  auto shell = brisca::build_shell();
  auto& app = dynamic_cast<platform::testing::TestApp&>(*shell);
  app.ready();
  platform::log::install(std::make_shared<NullSink>(), platform::log::Level::Info);
  const auto mix = targets();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(brisca::windows::decide_navigation(app, "main", mix[i % mix.size()]));
    // The repair and sign-in tasks, and the loads they make, are part of the cost.
    if (++i % 1024 == 0) {
      app.run_tasks();
      app.clear_effects();
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  platform::log::uninstall();
  std::filesystem::remove_all(folder);
}
BENCHMARK(DecideNavigation);

}  // namespace

BENCHMARK_MAIN();
