#!/usr/bin/env bash
# A big download cut off and resumed: one packed file of about 200 MiB is
# downloaded whole by the command-line updater, then downloaded again and
# cut off at 90 % (the process killed, or stopped with Ctrl-C), and the next
# pass completes it. The bytes nginx sent for each, side by side with the
# whole download; the target is at most 15 % of the file downloaded again.
#
#   bench/resume.sh [WORK_DIR]
#
# BUILD_DIR  build folder with cli/update-client (default: <repo>/build).
# SIZE_MIB   size of the file in MiB (default 200).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$root/build}
SIZE_MIB=${SIZE_MIB:-200}
updater=$BUILD_DIR/cli/update-client
[[ -x $updater ]] || { echo "missing $updater: build first" >&2; exit 1; }

base=${1:-${TMPDIR:-/tmp}}
work=$(mktemp -d "$base/resume-bench.XXXXXX")
chmod 755 "$work"  # nginx workers read the tree as another user
mkdir -p "$work"/{server/upd/patch,release,nginx,config}
port=$((20000 + RANDOM % 30000))
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
cat >"$work/nginx/nginx.conf" <<CONF
daemon on;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 64; }
http {
  log_format sent '\$request \$status \$body_bytes_sent';
  access_log $work/nginx/access.log sent;
  default_type application/octet-stream;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server { listen 127.0.0.1:$port; root $work/server; }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log"
cleanup() { kill "$(cat "$work/nginx/nginx.pid" 2>/dev/null)" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
url=http://127.0.0.1:$port/upd/patch/
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/config

echo "making a ${SIZE_MIB} MiB file of random bytes and packing it (bzip2 -1) ..."
head -c $((SIZE_MIB << 20)) /dev/urandom >"$work/release/big.dat"
bzip2 -1 -c "$work/release/big.dat" >"$work/server/upd/patch/big.dat.bz2"
sum=$(md5sum <"$work/release/big.dat" | cut -c1-32)
packed=$(stat -c %s "$work/server/upd/patch/big.dat.bz2")
printf '[settings]\r\nRev|1\r\nModHosts|0\r\n[/settings]\r\n[files_critical]\r\nbig.dat|%s|%s\r\n[/files_critical]\r\n' \
  "$sum" "$packed" | bzip2 >"$work/server/upd/patch/files.lst.bz2"
partial=$work/game/.updater-work/$sum-$packed.partial

# Bytes nginx sent for the packed file since the log had $1 lines.
sent_since() { tail -n +$(($1 + 1)) "$work/nginx/access.log" | awk '/big\.dat\.bz2/ { s += $NF } END { print s + 0 }'; }
log_lines() { wc -l <"$work/nginx/access.log"; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b - a) / 1e9 }'; }
mib() { awk -v b="$1" 'BEGIN { printf "%.1f MiB", b / 1048576 }'; }

rm -rf "$work/game"; mkdir -p "$work/game"
lines=$(log_lines); start=$(date +%s%N)
"$updater" -C "$work/game" -u "$url" >"$work/full.log" 2>&1 || { cat "$work/full.log" >&2; exit 1; }
full_time=$(seconds "$start" "$(date +%s%N)"); full_sent=$(sent_since "$lines")
cmp -s "$work/game/big.dat" "$work/release/big.dat" || { echo "the full download is wrong" >&2; exit 1; }

echo "one ${SIZE_MIB} MiB file ($(mib "$packed") packed) over nginx on 127.0.0.1"
printf '%-34s %12s %10s\n' "" "sent" "time"
printf '%-34s %12s %9s s\n' "full download" "$(mib "$full_sent")" "$full_time"
for signal in KILL INT; do
  rm -rf "$work/game"; mkdir -p "$work/game"
  lines=$(log_lines)
  # Slowed down so that the cut can be placed at 90 %.
  "$updater" -C "$work/game" -u "$url" --limit-rate 40M >"$work/cut.log" 2>&1 &
  pid=$!
  until [[ -f $partial ]] && (($(stat -c %s "$partial") >= packed * 9 / 10)); do sleep 0.005; done
  kill -s "$signal" "$pid"; { wait "$pid"; } 2>/dev/null || true
  sleep 0.5  # nginx logs the request once the connection is closed
  held=$(stat -c %s "$partial")
  cut_sent=$(sent_since "$lines")
  lines=$(log_lines); start=$(date +%s%N)
  "$updater" -C "$work/game" -u "$url" >"$work/resume.log" 2>&1 || { cat "$work/resume.log" >&2; exit 1; }
  resume_time=$(seconds "$start" "$(date +%s%N)"); resume_sent=$(sent_since "$lines")
  cmp -s "$work/game/big.dat" "$work/release/big.dat" || { echo "the resumed download is wrong" >&2; exit 1; }
  again=$((cut_sent + resume_sent - packed))
  name=$([[ $signal == KILL ]] && echo "killed" || echo "Ctrl-C")
  printf '%-34s %12s\n' "$name at $(awk -v h="$held" -v p="$packed" 'BEGIN { printf "%.1f", 100 * h / p }') %, cut pass" \
    "$(mib "$cut_sent")"
  printf '%-34s %12s %9s s   downloaded again: %s = %.2f %% of the file (target <= 15 %%)\n' \
    "  then the resuming pass" "$(mib "$resume_sent")" "$resume_time" "$(mib "$again")" \
    "$(awk -v a="$again" -v p="$packed" 'BEGIN { print 100 * a / p }')"
done
