#!/bin/bash
# The README's nginx configuration, run for real in front of a score server that has stopped
# (SIGSTOP, so nginx times out) and an address where none listens (refused): neither of its
# logs may hold a query string. Exits 77 (skipped) without nginx.
#   tests/server/nginx_logs.sh SERVER_BINARY
set -euo pipefail
server=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
conf=$root/server/nginx-quillaro.conf
code=$(sed -n 's/^score_code *= *//p' "$root/settings.ini")
nginx=$(command -v nginx || ls /usr/sbin/nginx 2> /dev/null || true)
[ -n "$nginx" ] || { echo "nginx not installed: not run"; exit 77; }
work=$(mktemp -d)
chmod 755 "$work"
spid=
cleanup() {
  [ -f "$work/nginx.pid" ] && kill -QUIT "$(cat "$work/nginx.pid")" 2> /dev/null || true
  if [ -n "$spid" ]; then kill -CONT "$spid"; kill -TERM "$spid"; wait "$spid" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])' 2> /dev/null \
  || shuf -i 20000-60000 -n 1; }

mkfifo "$work/out"
"$server" --listen 127.0.0.1:0 --db "sqlite:$work/s.sqlite" > "$work/out" 2> "$work/server.log" &
spid=$!
read -r line < "$work/out"
up=${line##*:}
refused=$(free_port)
front=$(free_port)

# Only the addresses, the port, the log folder and the timeouts change from the README's file.
sed -e "s|server 10.0.0.11:8080|server 127.0.0.1:$up|" -e "s|server 10.0.0.12:8080|server 127.0.0.1:$refused|" \
    -e "s|listen 80 reuseport|listen 127.0.0.1:$front reuseport|" -e "s|/var/log/nginx|$work|g" \
    -e "s|proxy_read_timeout 10s|proxy_read_timeout 1s|" "$conf" > "$work/quillaro.conf"
cat > "$work/nginx.conf" <<CONF
daemon on;
pid $work/nginx.pid;
error_log $work/main.error.log warn;
events { worker_connections 256; }
http {
    access_log off;
    client_body_temp_path $work/body;
    proxy_temp_path $work/proxy;
    include $work/quillaro.conf;
}
CONF
"$nginx" -p "$work" -c "$work/nginx.conf" -e "$work/main.error.log"

name=$(printf 'Secret Name' | base64)
query="fid=77&sCode=$code&sScore=$(printf 5 | base64)&sUser=$name"
get() { curl -s -o /dev/null -w '%{http_code}' --max-time 5 "http://127.0.0.1:$front$1" || true; }

echo "served:  $(get "/app/facebookscore/name.php?$query")"
kill -STOP "$spid"
for _ in 1 2 3; do echo "stopped: $(get "/app/facebookscore/name.php?$query")"; done
echo "other:   $(get "/elsewhere?$query")"
sleep 0.2

fail=0
for log in "$work"/quillaro.access.log "$work"/quillaro.error.log "$work"/main.error.log; do
  [ -f "$log" ] || continue
  if grep -n -e "$code" -e "$name" -e 'sCode' -e 'sUser' -e '?' "$log"; then
    echo "FAIL: $(basename "$log") holds a query string"
    fail=1
  fi
done
grep -q " 200 .*status=200" "$work/quillaro.access.log" || { echo "FAIL: the served request is not logged"; fail=1; }
grep -q " 50[24] .*status=" "$work/quillaro.access.log" || { echo "FAIL: the upstream failure is not logged"; fail=1; }
cat "$work/quillaro.access.log"
exit $fail
