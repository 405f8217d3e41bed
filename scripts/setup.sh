#!/bin/sh
# Installs everything the build, the program and the tests need on Debian 12.
# Idempotent: packages already present are skipped by apt, npm uses the lock file.
set -eu
cd "$(dirname "$0")/.."

PACKAGES="
  build-essential cmake ninja-build pkg-config clang-16 libclang-rt-16-dev
  clang-format-16 clang-tidy-16
  libfmt-dev nlohmann-json3-dev libbrotli-dev libicu-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgtk-4-dev libwebkitgtk-6.0-dev libgl1-mesa-dri
  xvfb xauth dbus dbus-x11 openbox notification-daemon xdotool imagemagick
  desktop-file-utils xdg-utils libglib2.0-bin dbus-bin python3 openssl iproute2
  nodejs chromium webp librsvg2-bin icoutils icnsutils
"

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi

if [ -f tests/page/package-lock.json ]; then
  (cd tests/page && npm ci --no-audit --no-fund --silent)
fi
