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
# that fails is run once more, and fails the build when it fails again. The
# second try stays until every desktop test has passed 100 repeats on a
# loaded machine: Ctrl+M once left the window unminimized in the end-to-end
# suite, for a reason not yet found. The count of first tries that failed
# shows whether it is still needed.
echo "== desktop tests"
{
  status=0
  ctest --test-dir build --output-on-failure -j "$jobs" -L desktop --repeat until-pass:2 2>&1 ||
    status=$?
  echo "$status" >build/desktop-tests.status
} | tee build/desktop-tests.log
# ctest marks each failed try with "***" (Failed, Timeout, Exception...).
first_tries_failed=$(sed -n 's/^.*Test *#[0-9]*: \([^ ]*\) .*\*\*\*.*$/\1/p' build/desktop-tests.log |
  sort -u | wc -l)
echo "desktop tests whose first try failed: $first_tries_failed"
[ "$(cat build/desktop-tests.status)" -eq 0 ]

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
