#!/bin/sh
# Runs the product cases (product_cases/) in a private desktop that lives in
# its own mount and network namespace, where a local https server stands in
# for the product origin and the other sites the cases visit:
#   run_product_suite.sh --program build/app/brisca-directory --artifacts DIR [-k PATTERN]
#
# Inside the namespace only the loopback interface exists, /etc/hosts sends the
# sites' names to 127.0.0.1 and the system trust store (the bundle that
# GnuTLS, and so WebKitGTK, reads) holds only a CA made for this run, which
# signed the server's certificate. The program itself is the normal build.
# Needs root (the namespaces and the bind mounts); without it the cases are
# skipped with exit code 77.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root_dir=$(cd "$here/../.." && pwd)

if ! unshare -mn true 2>/dev/null; then
  echo "run_product_suite: cannot make a mount and network namespace here (needs root); skipped" >&2
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/brisca-product.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP

names="directory.briscatms.com tms.briscatms.com accounts.google.com elsewhere.example frames.example"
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

export BRISCA_E2E_SITE_CERT="$work/site.crt" BRISCA_E2E_SITE_KEY="$work/site.key"
export BRISCA_E2E_HOSTS="$work/hosts" BRISCA_E2E_TRUST="$work/ca.crt"
export BRISCA_E2E_ROOT="$root_dir" BRISCA_E2E_HERE="$here"
# The bind mounts stay inside the new mount namespace (unshare makes it private).
# The second address on the loopback interface is there for getaddrinfo's
# AI_ADDRCONFIG (GLib's resolver uses it): with 127.0.0.1 alone the system
# counts as having no IPv4 address and the hosts file's names do not resolve.
unshare -mn sh -c '
  ip link set lo up && ip addr add 10.255.255.1/32 dev lo &&
  mount --bind "$BRISCA_E2E_HOSTS" /etc/hosts &&
  mount --bind "$BRISCA_E2E_TRUST" /etc/ssl/certs/ca-certificates.crt &&
  exec "$BRISCA_E2E_ROOT/scripts/with-desktop.sh" python3 "$BRISCA_E2E_HERE/run_suite.py" --cases product_cases "$@"
' run_product_suite "$@"
