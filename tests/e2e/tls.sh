#!/usr/bin/env bash
# The test certificate authority of the simulator build and the simulators' certificate for
# 127.0.0.1 that it signs: tests/e2e/tls.sh DIR writes DIR/ca.pem, DIR/server.pem and
# DIR/server-key.pem. Kept while the certificate is valid for another week; the CA's key is not kept.
set -euo pipefail
dir=$1
if [ -f "$dir/ca.pem" ] && [ -f "$dir/server-key.pem" ] &&
   openssl x509 -checkend 604800 -noout -in "$dir/server.pem" >/dev/null 2>&1; then
  exit 0
fi
mkdir -p "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 825 \
  -subj "/CN=Korvane simulator test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$work/ca-key.pem" -out "$work/ca.pem" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=127.0.0.1" \
  -keyout "$work/server-key.pem" -out "$work/server.csr" 2>/dev/null
printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature" \
  "extendedKeyUsage=serverAuth" "subjectAltName=IP:127.0.0.1" >"$work/server.ext"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca-key.pem" -CAcreateserial \
  -days 825 -extfile "$work/server.ext" -out "$work/server.pem" 2>/dev/null
openssl verify -CAfile "$work/ca.pem" "$work/server.pem" >/dev/null
mv "$work/ca.pem" "$work/server.pem" "$work/server-key.pem" "$dir/"
