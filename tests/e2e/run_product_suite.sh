#!/bin/sh
# Runs the product cases (product_cases/) in a private desktop that lives in
# its own mount and network namespace, where a local https server stands in
# for the product origin and the other sites the cases visit:
#   run_product_suite.sh --program build/app/brisca-directory --artifacts DIR [-k PATTERN]
#
# Inside the namespace:
# - /tmp is a fresh tmpfs, so the desktop's X server picks its display and
#   keeps its socket and lock file apart from the desktops outside (they find
#   free displays by their abstract sockets, which a network namespace hides);
#   a checkout, program or artifacts folder under the old /tmp is mounted back
#   at its own path;
# - /var/lib/xkb is a fresh tmpfs too: the X server writes its compiled keymap
#   there under its display number, which is the same in every namespace;
# - only the loopback interface exists, and /etc/hosts sends the sites' names
#   to 127.0.0.1;
# - the system trust store (the bundle that GnuTLS, and so WebKitGTK, reads)
#   holds only a CA made for this run, which signed the server's certificate.
# The program itself is the normal build. Needs root (the namespaces and the
# mounts); without it the cases are skipped with exit code 77.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

if [ "${BRISCA_PRODUCT_STAGE:-}" != "namespace" ]; then
  if ! unshare -mn true 2>/dev/null; then
    echo "run_product_suite: cannot make a mount and network namespace here (needs root); skipped" >&2
    exit 77
  fi
  # unshare makes the new mount namespace private: nothing mounted there shows outside.
  BRISCA_PRODUCT_STAGE=namespace exec unshare -mn "$0" "$@"
fi
unset BRISCA_PRODUCT_STAGE

# What the cases need from under the old /tmp: this checkout and the folders
# of the arguments (the program, the artifacts).
needed="$here"
for arg in "$@"; do
  case "$arg" in /tmp/*) needed="$needed
$(dirname "$arg")" ;; esac
done
exec 3</tmp  # the old /tmp, still reachable through this descriptor
mount -t tmpfs -o mode=1777 brisca-e2e-tmp /tmp
printf '%s\n' "$needed" | while IFS= read -r path; do
  case "$path" in /tmp/?*) ;; *) continue ;; esac
  top=${path#/tmp/}
  top=${top%%/*}
  [ -d "/tmp/$top" ] && continue
  mkdir "/tmp/$top"
  # Not canonicalized: the name would resolve to the new /tmp.
  mount --no-canonicalize --bind "/proc/$$/fd/3/$top" "/tmp/$top"
done
exec 3<&-
if [ -d /var/lib/xkb ]; then mount -t tmpfs brisca-e2e-xkb /var/lib/xkb; fi
export TMPDIR=/tmp
work=$(mktemp -d /tmp/brisca-product.XXXXXX)

names="directory.briscatms.com tms.briscatms.com accounts.google.com elsewhere.example away.example frames.example"
{
  printf '127.0.0.1 localhost\n::1 localhost\n'
  for name in $names; do printf '127.0.0.1 %s\n' "$name"; done
} >"$work/hosts"

san=""
for name in $names; do san="${san:+$san,}DNS:$name"; done
printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$san" >"$work/site.ext"
key="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
# shellcheck disable=SC2086
{
  openssl req -x509 $key -keyout "$work/ca.key" -out "$work/ca.crt" -days 2 -subj "/CN=Brisca e2e test CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
  openssl req $key -keyout "$work/site.key" -out "$work/site.csr" -subj "/CN=directory.briscatms.com"
  openssl x509 -req -in "$work/site.csr" -CA "$work/ca.crt" -CAkey "$work/ca.key" -CAcreateserial \
    -days 2 -extfile "$work/site.ext" -out "$work/site.crt"
} >"$work/openssl.log" 2>&1 || { cat "$work/openssl.log" >&2; exit 1; }

# The second loopback address is there for getaddrinfo's AI_ADDRCONFIG (GLib's
# resolver uses it): with 127.0.0.1 alone the system counts as having no IPv4
# address, and no name resolves. The address is one kept for documentation
# (TEST-NET-1) and nothing is sent to it.
ip link set lo up
ip addr add 192.0.2.1/32 dev lo
mount --bind "$work/hosts" /etc/hosts
mount --bind "$work/ca.crt" /etc/ssl/certs/ca-certificates.crt

export BRISCA_E2E_SITE_CERT="$work/site.crt" BRISCA_E2E_SITE_KEY="$work/site.key"
exec "$here/../../scripts/with-desktop.sh" python3 "$here/run_suite.py" --cases product_cases "$@"
