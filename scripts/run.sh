#!/bin/sh
# Sets up, builds and starts the shell. Without a display it runs inside a
# private virtual desktop (Xvfb) and says so.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISCA_BUILD_TESTS=OFF \
  -DBRISCA_BUILD_BENCH=OFF >/dev/null
cmake --build build --target brisca-directory
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/app/brisca-directory "$@"
fi
echo "No display found: starting Brisca Directory inside a virtual X display (Xvfb)." >&2
exec scripts/with-desktop.sh build/app/brisca-directory "$@"
