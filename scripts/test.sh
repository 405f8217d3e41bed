#!/bin/sh
# Sets up, builds and runs every test: the regular build with the desktop
# suites, the sanitizer build of the unit tests, and a bounded fuzzing run.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh

jobs=$(nproc)

echo "== build"
# Warnings fail the test build; scripts/run.sh builds without this.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISCA_WERROR=ON \
  -DBRISCA_BUILD_TESTS=ON -DBRISCA_BUILD_BENCH=ON >/dev/null
cmake --build build
echo "== lint"
scripts/lint.sh build
echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs" -LE desktop
# Real windows, web processes and desktops under a loaded machine: a test
# that fails is run once more, and fails the build when it fails again.
echo "== desktop tests"
ctest --test-dir build --output-on-failure -j "$jobs" -L desktop --repeat until-pass:2

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRISCA_SANITIZE=ON -DBRISCA_WERROR=ON \
  -DBRISCA_BUILD_GTK=OFF -DBRISCA_BUILD_TESTS=ON -DBRISCA_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

if [ -x fuzz/run.sh ]; then
  echo "== fuzzing the URL parser, the deep links and the page-command requests"
  fuzz/run.sh 60
fi
echo "== all tests passed"
