#!/bin/bash
# make bench-server: the score server under wrk on loopback, side by side in one run.
#   TopList   the cached top list against nginx serving the same body as a static file
#   Submit    score submissions a second, SQLite against PostgreSQL
# Each "Group:variant" line ends with its ratio to the group's first variant.
# Knobs: WORKERS (server threads = nginx workers, default 4), CONNS (default 1000),
# SECONDS_EACH (default 10), SUBMIT_CONNS (default 64), PARTS (default "toplist submit crash").
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
workers=${WORKERS:-4}
conns=${CONNS:-1000}
secs=${SECONDS_EACH:-10}
submit_conns=${SUBMIT_CONNS:-64}
parts=" ${PARTS:-toplist submit crash} "
ulimit -n 65536 2> /dev/null || ulimit -n "$(ulimit -Hn)"

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2> /dev/null || true; done
  wait 2> /dev/null || true
  [ -n "${pgdir:-}" ] && bash "$root/server/pg_cluster.sh" stop "$pgdir"
  rm -rf "$work"
}
trap cleanup EXIT

code=$(sed -n 's/^score_code *= *//p' "$root/settings.ini")

# Starts the server in the background; sets `port`.
start_server() {
  local fifo="$work/fifo.$RANDOM"
  mkfifo "$fifo"
  "$build/quillaro-server" --listen 127.0.0.1:0 --threads "$workers" --score-rate 1000000 \
    --address-rate 1000000 "$@" > "$fifo" 2> /dev/null &
  pids+=($!)
  local line
  read -r line < "$fifo"
  port=${line##*:}
}
stop_server() {
  local p=${pids[-1]}
  kill -TERM "$p"
  wait "$p" || true
  unset 'pids[-1]'
}

# wrk's summary as "REQ_PER_SEC P99_MS".
measure() {
  local out
  out=$(wrk --latency "$@")
  local rps p99
  rps=$(awk '/Requests\/sec/ {print $2}' <<< "$out")
  p99=$(awk '$1 == "99%" {v=$2; if (v ~ /us$/) {sub(/us/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms/,"",v)} else if (v ~ /s$/) {sub(/s/,"",v); v*=1000}; print v}' <<< "$out")
  if grep -q "Non-2xx" <<< "$out"; then echo "bench: non-2xx replies: $(grep Non-2xx <<< "$out")" >&2; fi
  echo "$rps $p99"
}

row() {  # NAME RPS P99 BASE_RPS
  printf '%-26s %12.0f req/s   p99 %8.2f ms   %6.2f\n' "$1" "$2" "$3" "$(awk -v a="$2" -v b="$4" 'BEGIN {print a / b}')"
}

echo "wrk on loopback: $workers server threads / nginx workers, ${secs}s a run"

# --- Top list: a table of 10 players, served by the server and as a file by nginx.
if [[ "$parts" == *" toplist "* ]]; then
start_server --db "sqlite:$work/top.sqlite"
for i in $(seq 1 10); do
  s=$(printf '%s' "$((i * 37))" | base64)
  n=$(printf 'Player %s' "$i" | base64)
  bash -c "exec 3<>/dev/tcp/127.0.0.1/$port; printf 'GET /app/facebookscore/name.php?fid=$i&sCode=$code&sScore=$s&sUser=$n HTTP/1.0\r\n\r\n' >&3; cat <&3 > /dev/null"
done
top="/app/facebookscore/end.php?sCode=$code&f=tr&l=11"
mkdir -p "$work/www/app/facebookscore"
bash -c "exec 3<>/dev/tcp/127.0.0.1/$port; printf 'GET $top HTTP/1.0\r\n\r\n' >&3; cat <&3" | sed '1,/^\r$/d' > "$work/www/app/facebookscore/end.php"
[ "$(cut -c1-14 "$work/www/app/facebookscore/end.php")" = "id,score,name|" ] || { echo "bench: top list not served" >&2; exit 1; }
chmod -R a+rX "$work/www"

nginx_port=$((20000 + RANDOM % 20000))
mkdir -p "$work/nginx"
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes $workers;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 8192; }
http {
  access_log off;
  keepalive_requests 100000000;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  types { }
  default_type "text/plain; charset=utf-8";
  server {
    listen 127.0.0.1:$nginx_port backlog=4096;
    root $work/www;
  }
}
CONF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" 2> "$work/nginx/stderr" &
pids+=($!)
for _ in $(seq 50); do
  bash -c "exec 3<>/dev/tcp/127.0.0.1/$nginx_port" 2> /dev/null && break
  sleep 0.1
done
cmp -s <(bash -c "exec 3<>/dev/tcp/127.0.0.1/$nginx_port; printf 'GET $top HTTP/1.0\r\n\r\n' >&3; cat <&3" | sed '1,/^\r$/d') \
  "$work/www/app/facebookscore/end.php" || { echo "bench: nginx does not serve the same body" >&2; exit 1; }

read -r n_rps n_p99 < <(measure -t "$workers" -c "$conns" -d "${secs}s" "http://127.0.0.1:$nginx_port$top")
read -r s_rps s_p99 < <(measure -t "$workers" -c "$conns" -d "${secs}s" "http://127.0.0.1:$port$top")
row "TopList:nginx" "$n_rps" "$n_p99" "$n_rps"
row "TopList:quillaro-server" "$s_rps" "$s_p99" "$n_rps"
stop_server
fi

# --- Score submissions: every request a new player, so no per-player limit applies.
if [[ "$parts" == *" submit "* ]]; then
cat > "$work/submit.lua" <<LUA
local n = 0
local scores = {"$(printf 0 | base64)", "$(printf 5 | base64)", "$(printf 42 | base64)", "$(printf 841 | base64)"}
local thread_id = 0
local threads = 0
function setup(thread)
  threads = threads + 1
  thread:set("tid", threads)
end
function request()
  n = n + 1
  local fid = tostring(tid * 1000000000 + n)
  return wrk.format("GET", "/app/facebookscore/name.php?fid=" .. fid .. "&sCode=$code&sScore=" ..
    scores[n % 4 + 1] .. "&sUser=$(printf 'Bench player' | base64)")
end
LUA
start_server --db "sqlite:$work/submit.sqlite"
read -r q_rps q_p99 < <(measure -t 4 -c "$submit_conns" -d "${secs}s" -s "$work/submit.lua" "http://127.0.0.1:$port/")
stop_server
row "Submit:sqlite" "$q_rps" "$q_p99" "$q_rps"
if [ -x "$(ls -d /usr/lib/postgresql/*/bin 2> /dev/null | tail -n 1)/initdb" ]; then
  pgdir=$(mktemp -d)
  pg=$(bash "$root/server/pg_cluster.sh" start "$pgdir")
  start_server --db "$pg"
  read -r p_rps p_p99 < <(measure -t 4 -c "$submit_conns" -d "${secs}s" -s "$work/submit.lua" "http://127.0.0.1:$port/")
  stop_server
  row "Submit:postgresql" "$p_rps" "$p_p99" "$q_rps"
else
  echo "Submit:postgresql          PostgreSQL not installed: not run"
fi
fi

# --- Crash test: acknowledged scores found after kill -9, with each database.
if [[ "$parts" == *" crash "* ]]; then
  bash "$here/crash.sh" "$build" sqlite
  if [ -x "$(ls -d /usr/lib/postgresql/*/bin 2> /dev/null | tail -n 1)/initdb" ]; then
    bash "$here/crash.sh" "$build" postgresql
  fi
fi
