// Parses every input of urltestdata.json against its base and reports the
// time per URL ("per_url", in seconds with an SI prefix).
#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "url/url.h"

namespace {

struct Input {
  std::string text;
  std::optional<std::string> base;
};

const std::vector<Input>& inputs() {
  static const std::vector<Input> all = [] {
    std::ifstream file(std::string(BRISCA_WPT_DIR) + "/urltestdata.json");
    std::ostringstream text;
    text << file.rdbuf();
    std::vector<Input> out;
    for (const auto& test : nlohmann::json::parse(text.str())) {
      if (test.is_string()) continue;
      Input input{test["input"], std::nullopt};
      if (!test["base"].is_null()) input.base = test["base"].get<std::string>();
      out.push_back(std::move(input));
    }
    return out;
  }();
  return all;
}

void report(benchmark::State& state, std::size_t urls) {
  state.counters["urls"] = static_cast<double>(urls);
  state.counters["per_url"] =
      benchmark::Counter(static_cast<double>(urls), benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// Bases parsed once beforehand: the cost of resolving each input.
void BM_ParseWithParsedBase(benchmark::State& state) {
  std::vector<std::pair<std::string_view, std::optional<url::Url>>> cases;
  for (const auto& input : inputs()) {
    std::optional<url::Url> base;
    if (input.base)
      if (auto parsed = url::Url::parse(*input.base)) base = std::move(*parsed);
    if (input.base && !base) continue;  // an unparsable base is not a case
    cases.emplace_back(input.text, std::move(base));
  }
  for (auto _ : state) {
    for (const auto& [text, base] : cases) {
      auto result = url::Url::parse(text, base ? &*base : nullptr);
      benchmark::DoNotOptimize(result);
    }
  }
  report(state, cases.size());
}
BENCHMARK(BM_ParseWithParsedBase);

// The base parsed again for every input, as a caller holding only text does.
void BM_ParseBaseAndInput(benchmark::State& state) {
  const auto& all = inputs();
  for (auto _ : state) {
    for (const auto& input : all) {
      auto result = input.base ? url::Url::parse(input.text, std::string_view(*input.base))
                               : url::Url::parse(input.text);
      benchmark::DoNotOptimize(result);
    }
  }
  report(state, all.size());
}
BENCHMARK(BM_ParseBaseAndInput);

}  // namespace

BENCHMARK_MAIN();
