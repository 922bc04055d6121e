#!/usr/bin/env bash
# The nginx that serves the Windows tests from the Linux side, as their
# CTest fixture: drive C: of the Wine prefix ($WINEPREFIX) on a free port
# of 127.0.0.1, which it writes into FOLDER/port beside its access log.
#   nginx-for-wine.sh start|stop FOLDER
set -euo pipefail
action=$1 folder=$2
drive_c=${WINEPREFIX:-$HOME/.wine}/drive_c
case $action in
start)
  rm -rf "$folder"; mkdir -p "$folder"
  for attempt in $(seq 20); do
    port=$((20000 + RANDOM % 30000))
    cat > "$folder/nginx.conf" <<CONF
daemon on;
worker_processes 2;
pid $folder/nginx.pid;
error_log $folder/error.log warn;
events { worker_connections 512; }
http {
  access_log $folder/access.log;
  default_type application/octet-stream;
  types { text/html html; }
  client_body_temp_path $folder/body;
  proxy_temp_path $folder/proxy;
  fastcgi_temp_path $folder/fastcgi;
  uwsgi_temp_path $folder/uwsgi;
  scgi_temp_path $folder/scgi;
  server {
    listen 127.0.0.1:$port;
    root $drive_c;
    location / { }
  }
}
CONF
    if nginx -p "$folder" -c "$folder/nginx.conf" -e "$folder/startup.log" 2>/dev/null; then
      echo "$port" > "$folder/port"
      echo "nginx for the Windows tests on 127.0.0.1:$port, serving $drive_c"
      exit 0
    fi
  done
  echo "nginx could not start:" >&2; cat "$folder/startup.log" >&2; exit 1
  ;;
stop)
  [ -f "$folder/nginx.pid" ] && kill "$(cat "$folder/nginx.pid")" 2>/dev/null
  rm -f "$folder/port"
  ;;
esac
