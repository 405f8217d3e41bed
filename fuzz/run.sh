#!/bin/sh
# Builds the libFuzzer harnesses with clang and runs each for a bounded time:
#   run.sh [SECONDS]
# the URL parser for SECONDS (default 60) on a seed corpus made from the
# inputs of urltestdata.json, then the deep links for 30 seconds. Exits
# non-zero when a fuzzer finds a crash or a broken property; the input that
# did it is left in the build directory as crash-*.
set -eu
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRISCA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
wpt="${BRISCA_WPT_DIR:-$root/../shared/testdata/wpt}"
[ -d "$wpt" ] || wpt=/work/shared/testdata/wpt

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_C_COMPILER=clang-16 \
  -DBRISCA_FUZZ=ON -DBRISCA_BUILD_GTK=OFF -DBRISCA_BUILD_BENCH=OFF >/dev/null
ninja -C "$build" brisca_url_fuzzer brisca_url_seed_corpus brisca_deep_link_fuzzer

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Readable stack traces in reports, when an LLVM symbolizer is installed.
for symbolizer in /usr/lib/llvm-16/bin/llvm-symbolizer /usr/bin/llvm-symbolizer-14; do
  if [ -x "$symbolizer" ]; then
    export ASAN_SYMBOLIZER_PATH="$symbolizer"
    break
  fi
done

# run_fuzzer NAME SECONDS CORPUS [libFuzzer options...]
run_fuzzer() {
  name="$1" time="$2" corpus="$3"
  shift 3
  echo "== fuzzing: $name for $time s"
  "$build/fuzz/$name" -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/" "$@" "$corpus"
}

fuzz_url() {
  mkdir -p "$work/url"
  "$build/fuzz/brisca_url_seed_corpus" "$wpt/urltestdata.json" "$work/url"
  run_fuzzer brisca_url_fuzzer "$1" "$work/url" -max_len=2048
}

fuzz_deep_links() {
  corpus="$work/deep-links"
  mkdir -p "$corpus"
  n=0
  for seed in 'brisca://freight-scout/carriers/00123' 'brisca://freight-scout//dashboard//' \
    'brisca://freight-scout/dashboard/carriers/42' 'brisca://load/ABC-123_x' \
    'brisca://open?x=1&&path=%2Fdispatch%2Fboard%3Fday%3D1&path=/other' 'brisca://open?path=/a%5Cb' \
    '["brisca://freight-scout/dashboard", "brisca://load/A"]' '[ "brisca://open?path=//x" ]'; do
    n=$((n + 1))
    printf '%s' "$seed" >"$corpus/seed-$n"
  done
  run_fuzzer brisca_deep_link_fuzzer "$1" "$corpus" -max_len=4096
}

fuzz_url "$seconds"
fuzz_deep_links 30
