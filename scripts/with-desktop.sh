#!/bin/sh
# Runs a command inside a private desktop and returns its exit code:
#   scripts/with-desktop.sh <command> [args...]
#
# The desktop: Xvfb on a free display, the openbox window manager, a private
# session bus with a notification daemon, and fresh per-run folders. The
# command sees them as DISPLAY, DBUS_SESSION_BUS_ADDRESS, HOME,
# XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR and
# BRISCA_DESKTOP_DIR (the folder that holds all of them). Everything started
# here is stopped and the folders are removed on the way out.
#
# BRISCA_DESKTOP_NO_WM=1 leaves the window manager out (window state requests
# then have nobody to act on them).
#
# Two traps of WebKitGTK under a fresh bus, both handled here:
# - the desktop portal is masked (its D-Bus services exist but fail at once),
#   otherwise GTK and WebKit wait about 100 s for it at the first start;
# - as root, WebKit's real-time thread request can end in a SIGKILL; the
#   command runs without CAP_SYS_NICE so it never gets real-time threads.
set -u

if [ "${BRISCA_DESKTOP_STAGE:-}" = "session" ]; then
  # Inside the private bus: the notification daemon, then the command, which
  # gets back the standard error that the bus's chatter does not go to.
  # Tests stop the daemon (SIGSTOP) to play a hung one: in a session of its
  # own, a stopped daemon never makes the caller's process group an orphaned
  # one with a stopped member, which the kernel would send SIGHUP.
  exec 2>&4 4>&-
  setsid /usr/lib/notification-daemon/notification-daemon >/dev/null 2>&1 &
  daemon=$!
  tries=0
  while [ $tries -lt 100 ]; do
    if gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.NameHasOwner org.freedesktop.Notifications 2>/dev/null |
      grep -q true; then
      break
    fi
    tries=$((tries + 1))
    sleep 0.05
  done
  unset BRISCA_DESKTOP_STAGE
  export XDG_DATA_HOME="$BRISCA_DESKTOP_DIR/data"
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --bounding-set -sys_nice --inh-caps -sys_nice -- "$@"
  else
    "$@"
  fi
  status=$?
  # A daemon left stopped gets its SIGTERM only once continued.
  kill "$daemon" 2>/dev/null
  kill -CONT "$daemon" 2>/dev/null
  wait "$daemon" 2>/dev/null
  exit $status
fi

if [ $# -lt 1 ]; then
  echo "usage: $0 <command> [args...]" >&2
  exit 2
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/brisca-desktop.XXXXXX") || exit 1
xvfb=""
wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$root"
}
trap 'cleanup; exit 130' INT TERM HUP

mkdir -p "$root/bus/dbus-1/services" "$root/data" "$root/config" "$root/cache" "$root/home" \
  "$root/runtime"
chmod 700 "$root/runtime"
for name in org.freedesktop.portal.Desktop org.freedesktop.portal.Documents; do
  printf '[D-BUS Service]\nName=%s\nExec=/bin/false\n' "$name" \
    >"$root/bus/dbus-1/services/$name.service"
done

# Xvfb picks a free display and writes its number to the file once it is ready.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$root/display" >"$root/xvfb.log" 2>&1 &
xvfb=$!
tries=0
while [ ! -s "$root/display" ] && [ $tries -lt 200 ]; do
  kill -0 "$xvfb" 2>/dev/null || break
  tries=$((tries + 1))
  sleep 0.05
done
if [ ! -s "$root/display" ]; then
  echo "with-desktop: Xvfb did not start" >&2
  cat "$root/xvfb.log" >&2
  cleanup
  exit 1
fi
DISPLAY=":$(head -n 1 "$root/display")"
export DISPLAY

# No bus address yet: nothing must autolaunch a bus that outlives the run.
unset DBUS_SESSION_BUS_ADDRESS
export HOME="$root/home"
export XDG_CONFIG_HOME="$root/config"
export XDG_CACHE_HOME="$root/cache"
export XDG_RUNTIME_DIR="$root/runtime"
export BRISCA_DESKTOP_DIR="$root"
# GTK's own accessibility stays off (WebKit may still start the
# accessibility bus on the private session bus).
export GTK_A11Y=none NO_AT_BRIDGE=1

if [ -z "${BRISCA_DESKTOP_NO_WM:-}" ]; then
  openbox --sm-disable >"$root/openbox.log" 2>&1 &
  wm=$!
fi

# The bus reads the masked portal services from this XDG_DATA_HOME; the
# session stage gives the command its own.
XDG_DATA_HOME="$root/bus" BRISCA_DESKTOP_STAGE=session \
  dbus-run-session -- "$0" "$@" 4>&2 2>"$root/bus.log"
status=$?
cleanup
exit $status
