#!/bin/sh
# Checks the layout of every C++ file (.clang-format) and runs the checks of
# .clang-tidy over the program's own sources, with the compile commands of a
# configured build folder (default: build):
#   scripts/lint.sh [build-folder]
set -eu
cd "$(dirname "$0")/.."
build="${1:-build}"

git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-16 --dry-run --Werror

# clang 16 reads libstdc++ 12's <expected> only when it believes it has the
# concepts of C++20's final form, which it does.
run-clang-tidy-16 -p "$build" -quiet -j "$(nproc)" -extra-arg=-std=c++2b \
  -extra-arg=-U__cpp_concepts -extra-arg=-D__cpp_concepts=202002L \
  "$(pwd)/(src|url|context|permissions|platform|app)/.*\.cpp$" >"$build/clang-tidy.log" 2>&1 || {
  grep -E '(error|warning):' "$build/clang-tidy.log" | grep -v 'warnings generated' >&2
  echo "clang-tidy found problems; the whole report is in $build/clang-tidy.log" >&2
  exit 1
}
echo "lint: layout and clang-tidy checks clean"
