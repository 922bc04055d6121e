#!/usr/bin/env bash
# scripts/install-deps.sh against stand-ins for the package tools and the
# service managers: quiet and untouched when everything is installed; after
# installing nginx it stops only the distribution's service, through the
# service manager, and leaves every other process named nginx running.
#   install-deps-test.sh PATH/TO/install-deps.sh
set -euo pipefail
script=$1
work=$(mktemp -d)
decoy=
trap '[ -n "$decoy" ] && kill "$decoy" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/bin"
fail() { echo "FAIL: $*" >&2; exit 1; }

stub() {  # stub NAME BODY: a command on the test's PATH that logs its call
  printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\n%s\n' "$1" "$work" "$2" > "$work/bin/$1"
  chmod +x "$work/bin/$1"
}
stub id 'echo 0'
stub apt-get ''
stub systemctl ''
stub service ''
stub sudo 'exec "$@"'
# Process killers by name only log: a faulty script must not end the
# machine's other nginx servers while this test runs.
for killer in pkill killall pgrep pidof; do stub "$killer" 'exit 1'; done
export PATH="$work/bin:/usr/bin:/bin"
# CI=true would add the Windows leg, whose source builds these stand-ins
# cannot serve; that leg is exercised by the Windows tests themselves.
unset CI

# Everything installed: nothing printed, no package or service tool called.
stub dpkg-query "printf 'install ok installed'"
output=$(bash "$script" 2>&1) || fail "exit status $? with everything installed"
[ -z "$output" ] || fail "output with everything installed: $output"
! grep -qv '^dpkg-query ' "$work/calls" || fail "calls with everything installed: $(grep -v '^dpkg-query ' "$work/calls")"

# nginx-light missing, and an operator's own web server named nginx running.
stub dpkg-query 'case "$*" in *nginx-light*) exit 1;; *) printf "install ok installed";; esac'
cp /bin/sleep "$work/nginx"
"$work/nginx" 300 &
decoy=$!
: > "$work/calls"
bash "$script" >/dev/null 2>&1 || fail "exit status $? when installing nginx-light"
grep -q '^apt-get .*install.* nginx-light' "$work/calls" || fail "nginx-light not installed: $(cat "$work/calls")"
grep -Eq '^(systemctl disable --now nginx|service nginx stop)$' "$work/calls" ||
  fail "the distribution's service was not stopped: $(cat "$work/calls")"
kill -0 "$decoy" 2>/dev/null || fail "another process named nginx was ended"
! grep -Eq '^(pkill|killall|pgrep|pidof) ' "$work/calls" || fail "processes sought by name: $(grep -E "^(pkill|killall|pgrep|pidof) " "$work/calls")"
echo "install-deps.sh: quiet when complete, stops only the nginx service it installed"
