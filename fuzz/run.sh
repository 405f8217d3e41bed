#!/bin/sh
# Builds the libFuzzer harnesses with clang and runs each for its share of
# time: fuzz/run.sh [SECONDS] gives the URL parser SECONDS (default 60) and
# every other harness half of that. Exits non-zero when a harness finds a
# crash or a broken property; the input that did it is left in the build
# directory as <harness>-crash-*.
#
# A new harness: build it in fuzz/CMakeLists.txt, add it to the ninja line and
# add a `fuzz` line at the end, with a function that fills the seed corpus
# folder it is given.
set -eu
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRISCA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
wpt="${BRISCA_WPT_DIR:-$(dirname "$root")/shared/testdata/wpt}"
if [ ! -f "$wpt/urltestdata.json" ]; then
  echo "fuzz/run.sh: no $wpt/urltestdata.json; put the web-platform-tests vectors at" \
    "../shared/testdata/wpt next to the checkout or set BRISCA_WPT_DIR" >&2
  exit 1
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_C_COMPILER=clang-16 \
  -DBRISCA_FUZZ=ON -DBRISCA_BUILD_GTK=OFF -DBRISCA_BUILD_BENCH=OFF "-DBRISCA_WPT_DIR=$wpt" >/dev/null
ninja -C "$build" brisca_url_seed_corpus brisca_url_fuzzer brisca_deep_link_fuzzer \
  brisca_command_request_fuzzer

# Readable stack traces in reports, when an LLVM symbolizer is installed.
for symbolizer in /usr/lib/llvm-16/bin/llvm-symbolizer /usr/bin/llvm-symbolizer-14; do
  if [ -x "$symbolizer" ]; then
    export ASAN_SYMBOLIZER_PATH="$symbolizer"
    break
  fi
done

corpora="$(mktemp -d)"
trap 'rm -rf "$corpora"' EXIT

# fuzz HARNESS SECONDS MAX_LEN SEED_FUNCTION
fuzz() {
  corpus="$corpora/$1"
  mkdir -p "$corpus"
  "$4" "$corpus"
  echo "== fuzzing: $1 for $2 s"
  "$build/fuzz/$1" -max_total_time="$2" -max_len="$3" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/$1-" "$corpus"
}

url_seeds() {
  "$build/fuzz/brisca_url_seed_corpus" "$wpt/urltestdata.json" "$1"
}

deep_link_seeds() {
  n=0
  for seed in 'brisca://freight-scout/carriers/00123' 'brisca://freight-scout//dashboard//' \
    'brisca://freight-scout/dashboard/carriers/42' 'brisca://load/ABC-123_x' \
    'brisca://open?x=1&&path=%2Fdispatch%2Fboard%3Fday%3D1&path=/other' 'brisca://open?path=/a%5Cb' \
    '["brisca://freight-scout/dashboard", "brisca://load/A"]' '[ "brisca://open?path=//x" ]'; do
    n=$((n + 1))
    printf '%s' "$seed" >"$1/seed-$n"
  done
}

command_request_seeds() {
  cp "$root"/fuzz/seeds/command_request/* "$1"
}

fuzz brisca_url_fuzzer "$seconds" 2048 url_seeds
fuzz brisca_deep_link_fuzzer "$((seconds / 2))" 4096 deep_link_seeds
fuzz brisca_command_request_fuzzer "$((seconds / 2))" 65536 command_request_seeds
