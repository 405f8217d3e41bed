#!/bin/sh
# Builds the URL parser fuzzer with clang and runs it for SECONDS (default 60)
# on a seed corpus made from the inputs of urltestdata.json. Exits non-zero
# when the fuzzer finds a crash or a round-trip mismatch; the input that did
# it is left in the build directory as crash-*.
set -eu
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRISCA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
wpt="${BRISCA_WPT_DIR:-$root/../shared/testdata/wpt}"
[ -d "$wpt" ] || wpt=/work/shared/testdata/wpt

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_C_COMPILER=clang-16 \
  -DBRISCA_FUZZ=ON -DBRISCA_BUILD_GTK=OFF -DBRISCA_BUILD_BENCH=OFF >/dev/null
ninja -C "$build" brisca_url_fuzzer brisca_url_seed_corpus

corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
"$build/fuzz/brisca_url_seed_corpus" "$wpt/urltestdata.json" "$corpus"

# Readable stack traces in reports, when an LLVM symbolizer is installed.
for symbolizer in /usr/lib/llvm-16/bin/llvm-symbolizer /usr/bin/llvm-symbolizer-14; do
  if [ -x "$symbolizer" ]; then
    export ASAN_SYMBOLIZER_PATH="$symbolizer"
    break
  fi
done

"$build/fuzz/brisca_url_fuzzer" -max_total_time="$seconds" -max_len=2048 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/" "$corpus"
