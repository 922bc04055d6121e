#!/usr/bin/env bash
# Signs Windows executables (Authenticode, SHA-256) with the operator's
# code-signing certificate; with none given it leaves them as they are.
#   scripts/sign-windows.sh FILE...
# The certificate, from the environment:
#   ORV_SIGN_CERT + ORV_SIGN_KEY   the certificate (with its chain) and its
#                                  private key, PEM or DER files; or
#   ORV_SIGN_PKCS12                one .pfx/.p12 file holding both;
#   ORV_SIGN_PASSWORD_FILE         the key's password, if it has one (a file,
#                                  so it shows in no process list);
#   ORV_SIGN_TIMESTAMP_URL         an RFC 3161 timestamp server, so the
#                                  signature outlives the certificate; none
#                                  by default;
#   ORV_SIGN_NAME                  the program name Windows shows in its
#                                  consent prompt.
# A file signed before (a build folder built again) is signed anew.
set -euo pipefail

fail() { echo "sign-windows.sh: $*" >&2; exit 1; }

identity=()
if [ -n "${ORV_SIGN_PKCS12:-}" ]; then
  [ -z "${ORV_SIGN_CERT:-}${ORV_SIGN_KEY:-}" ] || fail "give ORV_SIGN_PKCS12 or ORV_SIGN_CERT with ORV_SIGN_KEY, not both"
  identity=(-pkcs12 "$ORV_SIGN_PKCS12")
elif [ -n "${ORV_SIGN_CERT:-}" ] || [ -n "${ORV_SIGN_KEY:-}" ]; then
  if [ -z "${ORV_SIGN_CERT:-}" ] || [ -z "${ORV_SIGN_KEY:-}" ]; then
    fail "ORV_SIGN_CERT and ORV_SIGN_KEY go together: the certificate and its private key"
  fi
  identity=(-certs "$ORV_SIGN_CERT" -key "$ORV_SIGN_KEY")
else
  exit 0  # no certificate: unsigned, as built
fi
command -v osslsigncode >/dev/null || fail "osslsigncode is missing (scripts/install-deps.sh --windows installs it)"

options=(-h sha256)
[ -z "${ORV_SIGN_PASSWORD_FILE:-}" ] || options+=(-readpass "$ORV_SIGN_PASSWORD_FILE")
[ -z "${ORV_SIGN_TIMESTAMP_URL:-}" ] || options+=(-ts "$ORV_SIGN_TIMESTAMP_URL")
[ -z "${ORV_SIGN_NAME:-}" ] || options+=(-n "$ORV_SIGN_NAME")

for file in "$@"; do
  [ -f "$file" ] || fail "$file: no such file"
  unsigned=$file.unsigned
  if osslsigncode extract-signature -in "$file" -out "$file.signature" >/dev/null 2>&1; then
    osslsigncode remove-signature -in "$file" -out "$unsigned" >/dev/null
  else
    cp "$file" "$unsigned"
  fi
  rm -f "$file.signature"
  # Into a new file first: a failed signing leaves the program as it was.
  if ! osslsigncode sign "${identity[@]}" "${options[@]}" -in "$unsigned" -out "$file.signed" >"$file.sign.log" 2>&1; then
    cat "$file.sign.log" >&2
    rm -f "$unsigned" "$file.signed" "$file.sign.log"
    fail "$file: signing failed"
  fi
  mv "$file.signed" "$file"
  rm -f "$unsigned" "$file.sign.log"
done
