# Sourced by the benchmark scripts: nginx on a free loopback port, and the
# best of RUNS timings. The script sets root and work first.

# serve_with_nginx FOLDER: serves FOLDER at $url without an access log;
# stopped, and $work removed, when the script exits.
serve_with_nginx() {
  port=$((20000 + RANDOM % 30000))
  while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
  sed -e "s|@PREFIX@|$work/nginx|g" -e "s|@ROOT@|$1|g" -e "s|@PORT@|$port|g" \
    -e "s|access_log .*;|access_log off;|" -e "s|@THROTTLE@||" "$root/scripts/demo/nginx.conf.in" >"$work/nginx/nginx.conf"
  nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log"
  trap 'kill "$(cat "$work/nginx/nginx.pid" 2>/dev/null)" 2>/dev/null || true; rm -rf "$work"' EXIT
  url=http://127.0.0.1:$port
}

# best SECONDS of RUNS runs of a command (wall clock); BEFORE runs untimed first.
best() {
  local best= t
  for ((r = 0; r < RUNS; r++)); do
    [[ -n ${BEFORE:-} ]] && eval "$BEFORE"
    t=$({ TIMEFORMAT=%3R; time "$@" >"$work/last.log" 2>&1; } 2>&1) ||
      { echo "FAILED: $*" >&2; tail -5 "$work/last.log" >&2; exit 1; }
    best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (a == "" || b < a) ? b : a }')
  done
  echo "$best"
}
