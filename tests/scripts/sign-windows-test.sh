#!/usr/bin/env bash
# scripts/sign-windows.sh on copies of the built executables, with a
# certificate made on the spot: unsigned without one, each file's signature
# verified with one, signed anew (not twice) when signed again, and a failed
# signing leaves the file as it was.
#   sign-windows-test.sh PATH/TO/sign-windows.sh EXE...
set -euo pipefail
script=$1; shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
unset ORV_SIGN_CERT ORV_SIGN_KEY ORV_SIGN_PKCS12 ORV_SIGN_PASSWORD_FILE ORV_SIGN_TIMESTAMP_URL ORV_SIGN_NAME

files=()
for exe in "$@"; do
  cp "$exe" "$work/"
  files+=("$work/$(basename "$exe")")
done
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
  -subj "/CN=Mendwright test signer" -addext extendedKeyUsage=codeSigning >/dev/null 2>&1
# verify FILE: exactly one signature, made by the test's certificate.
verify() {
  local report
  report=$(osslsigncode verify -CAfile "$work/cert.pem" -in "$1" 2>&1) || fail "$1 does not verify: $report"
  grep -q 'Subject: /CN=Mendwright test signer' <<<"$report" || fail "$1 signed by another: $report"
  grep -q '^Number of verified signatures: 1$' <<<"$report" || fail "$1 has not one signature: $report"
}

# No certificate: nothing changes.
bash "$script" "${files[@]}"
for i in "${!files[@]}"; do cmp -s "${files[$i]}" "${@:i+1:1}" || fail "${files[$i]} changed without a certificate"; done

# A certificate without its key is refused before anything is signed.
if ORV_SIGN_CERT=$work/cert.pem bash "$script" "${files[@]}" 2>"$work/err"; then fail "signed without a key"; fi
grep -q 'ORV_SIGN_KEY' "$work/err" || fail "the refusal names no key: $(cat "$work/err")"
cmp -s "${files[0]}" "$1" || fail "changed by a refused signing"

# Certificate and key: every file verifies, once and again after signing anew.
for _ in 1 2; do
  ORV_SIGN_CERT=$work/cert.pem ORV_SIGN_KEY=$work/key.pem ORV_SIGN_NAME="Test launcher" bash "$script" "${files[@]}"
  for file in "${files[@]}"; do verify "$file"; done
done

# A .pfx with a password read from a file.
printf 'hunter2' >"$work/password"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/signer.pfx" -passout "file:$work/password"
cp "$1" "$work/pfx.exe"
ORV_SIGN_PKCS12=$work/signer.pfx ORV_SIGN_PASSWORD_FILE=$work/password bash "$script" "$work/pfx.exe"
verify "$work/pfx.exe"

# A timestamp server that does not answer: the signing fails and the file
# keeps the signature it had.
cp "${files[0]}" "$work/before.exe"
if ORV_SIGN_CERT=$work/cert.pem ORV_SIGN_KEY=$work/key.pem ORV_SIGN_TIMESTAMP_URL=http://127.0.0.1:9/ \
  bash "$script" "${files[0]}" 2>/dev/null; then
  fail "signed although the timestamp server did not answer"
fi
cmp -s "${files[0]}" "$work/before.exe" || fail "a failed signing changed the file"
echo "signing checked on $# executables"
