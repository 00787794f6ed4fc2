#!/bin/bash
# make bench-server: the score server under wrk on loopback, each figure beside its reference
# in the same run. Each "Group:variant" line ends with its rate's ratio to the group's first
# line, and, where the goal is about latency, the p99's ratio too.
#   TopList     the list of a table of thousands of players, against nginx serving the same
#               bytes as a file (both with SO_REUSEPORT), at CONNS connections
#   Busy        the list alone, then the list while BUSY_RATE submissions a second come in
#               (the last line: the rate reached, beside the rate asked)
#   Submit      submissions a second against bench/server/submit_reference.cpp doing the same
#               durable work (the server's statements, synchronous=FULL, 64 a commit), run
#               in turns, ROUNDS times each (its figures swing with the disk's sync time,
#               which the machine's other work shares: compare within a round)
#   Shared      submissions a second with one and with four servers on one PostgreSQL
#   Crash       acknowledged scores found after kill -9 (bench/server/crash.sh)
# Knobs: WORKERS (server threads = nginx workers, default 4), CONNS (1000), SECONDS_EACH (10),
# SUBMIT_CONNS (256), PLAYERS (5000), ROUNDS (4), BUSY_RATE (12000 submissions a second),
# PARTS ("toplist busy submit shared crash").
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
workers=${WORKERS:-4}
conns=${CONNS:-1000}
secs=${SECONDS_EACH:-10}
submit_conns=${SUBMIT_CONNS:-256}
players=${PLAYERS:-5000}
rounds=${ROUNDS:-4}
busy_rate=${BUSY_RATE:-12000}
parts=" ${PARTS:-toplist busy submit shared crash} "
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
top="/app/facebookscore/end.php?sCode=$code&f=tr&l=11"

# Starts a server in the background; sets `port`. Nothing is held: the requests are made up.
start_server() {
  local fifo="$work/fifo.$RANDOM"
  mkfifo "$fifo"
  "$build/quillaro-server" --listen 127.0.0.1:0 --threads "$workers" --score-rate 100000000 \
    --address-rate 100000000 --max-conns-per-address 1000000 --hold-rise 0 --hold-first 0 "$@" > "$fifo" 2> /dev/null &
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

# wrk's summary as "REQ_PER_SEC P99_MS", counting only the requests answered 2xx or 3xx.
measure() {
  local out
  out=$(wrk --latency "$@")
  local rps p99
  rps=$(awk '/Requests\/sec/ {r = $2} / requests in / {n = $1} /Non-2xx/ {bad = $NF} END {print r * (n - bad) / n}' <<< "$out")
  p99=$(awk '$1 == "99%" {v=$2; if (v ~ /us$/) {sub(/us/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms/,"",v)} else if (v ~ /s$/) {sub(/s/,"",v); v*=1000}; print v}' <<< "$out")
  if grep -q "Non-2xx" <<< "$out"; then echo "bench: non-2xx replies: $(grep Non-2xx <<< "$out")" >&2; fi
  echo "$rps $p99"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
row() {  # NAME RPS P99 BASE_RPS [BASE_P99]
  printf '%-28s %10.0f req/s   p99 %8.2f ms   rate %5s' "$1" "$2" "$3" "$(ratio "$2" "$4")"
  if [ -n "${5:-}" ]; then printf '   p99 %5s' "$(ratio "$3" "$5")"; fi
  printf '\n'
}

cat > "$work/submit.lua" <<LUA
local n = 0
local scores = {"$(printf 0 | base64)", "$(printf 5 | base64)", "$(printf 42 | base64)", "$(printf 841 | base64)"}
local threads = 0
local base = ${BASE_FID:-0}
function setup(thread)
  threads = threads + 1
  thread:set("tid", threads)
end
function request()
  n = n + 1
  local fid = tostring(base + tid * 1000000000 + n)
  return wrk.format("GET", "/app/facebookscore/name.php?fid=" .. fid .. "&sCode=$code&sScore=" ..
    scores[n % 4 + 1] .. "&sUser=$(printf 'Bench player' | base64)")
end
LUA
# Each run its own players, so no run meets another's rows.
submit_script() {
  sed "s/^local base = .*/local base = $1/" "$work/submit.lua" > "$work/submit.$1.lua"
  echo "$work/submit.$1.lua"
}

echo "wrk on loopback: $workers server threads / nginx workers, ${secs}s a run, $players players listed"
"$build/quillaro_submit_reference" seed "$work/top.sqlite" "$players"

# --- The top list against nginx serving the same bytes.
if [[ "$parts" == *" toplist "* ]]; then
start_server --db "sqlite:$work/top.sqlite"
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
    listen 127.0.0.1:$nginx_port backlog=4096 reuseport;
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
row "TopList:nginx" "$n_rps" "$n_p99" "$n_rps" "$n_p99"
row "TopList:quillaro-server" "$s_rps" "$s_p99" "$n_rps" "$n_p99"
kill -TERM "${pids[-2]}" 2> /dev/null || true  # nginx
stop_server
fi

# --- The list alone, then while BUSY_RATE submissions a second arrive on other connections.
# Each wrk thread sends its share on a fixed schedule (delay() to the next slot, at once when
# behind), so the rate is the one asked for whatever the server does, up to what it can take.
if [[ "$parts" == *" busy "* ]]; then
busy_threads=2
paced_script() {  # BASE_FID
  local s
  s=$(submit_script "$1")
  cat >> "$s" <<LUA
local ffi = require("ffi")
ffi.cdef("typedef struct { long sec; long nsec; } pace_ts; int clock_gettime(int, pace_ts *);")
local ts = ffi.new("pace_ts")
local every = $busy_threads * 1000 / $busy_rate  -- ms between this thread's requests
local slot = nil
function delay()
  ffi.C.clock_gettime(1, ts)
  local now = tonumber(ts.sec) * 1000 + tonumber(ts.nsec) / 1e6
  slot = math.max(slot or now, now - 50) + every  -- no burst to make up for more than 50 ms
  return math.max(0, slot - now)
end
LUA
  echo "$s"
}
cp "$work/top.sqlite" "$work/busy.sqlite"
start_server --db "sqlite:$work/busy.sqlite"
read -r a_rps a_p99 < <(measure -t 2 -c 100 -d "${secs}s" "http://127.0.0.1:$port$top")
measure -t "$busy_threads" -c "$submit_conns" -d "${secs}s" -s "$(paced_script 100000000000)" "http://127.0.0.1:$port/" > "$work/busy.submit" &
sub=$!
sleep 0.5
read -r b_rps b_p99 < <(measure -t 2 -c 100 -d "$((secs - 1))s" "http://127.0.0.1:$port$top")
wait "$sub"
read -r w_rps w_p99 < "$work/busy.submit"
stop_server
row "Busy:list alone" "$a_rps" "$a_p99" "$a_rps" "$a_p99"
row "Busy:list while submitting" "$b_rps" "$b_p99" "$a_rps" "$a_p99"
row "Busy:(submissions/$busy_rate asked)" "$w_rps" "$w_p99" "$busy_rate"
fi

# --- Submissions against the reference program, in turns: reference first in odd rounds,
# the server first in even ones, so a machine growing busier or quieter favours neither.
if [[ "$parts" == *" submit "* ]]; then
ref_total=0
srv_total=0
start_server --db "sqlite:$work/submit.sqlite"
for r in $(seq 1 "$rounds"); do
  if ((r % 2)); then
    ref=$("$build/quillaro_submit_reference" run "$work/reference.sqlite" "$secs")
    read -r q_rps q_p99 < <(measure -t 4 -c "$submit_conns" -d "${secs}s" -s "$(submit_script $((r * 10000000000)))" "http://127.0.0.1:$port/")
  else
    read -r q_rps q_p99 < <(measure -t 4 -c "$submit_conns" -d "${secs}s" -s "$(submit_script $((r * 10000000000)))" "http://127.0.0.1:$port/")
    ref=$("$build/quillaro_submit_reference" run "$work/reference.sqlite" "$secs")
  fi
  printf '  round %s: reference %.0f/s, server %.0f/s (%s)\n' "$r" "$ref" "$q_rps" "$(ratio "$q_rps" "$ref")"
  ref_total=$(awk -v a="$ref_total" -v b="$ref" 'BEGIN {print a + b}')
  srv_total=$(awk -v a="$srv_total" -v b="$q_rps" 'BEGIN {print a + b}')
done
stop_server
row "Submit:reference (sqlite)" "$(ratio "$ref_total" "$rounds")" 0 "$(ratio "$ref_total" "$rounds")"
row "Submit:quillaro-server" "$(ratio "$srv_total" "$rounds")" 0 "$(ratio "$ref_total" "$rounds")"
fi

# --- One and four servers on one PostgreSQL, the same connections spread over them.
if [[ "$parts" == *" shared "* ]]; then
if [ -x "$(ls -d /usr/lib/postgresql/*/bin 2> /dev/null | tail -n 1)/initdb" ]; then
  pgdir=$(mktemp -d)
  pg=$(bash "$root/server/pg_cluster.sh" start "$pgdir")
  start_server --db "$pg"
  read -r one_rps one_p99 < <(measure -t 4 -c "$submit_conns" -d "${secs}s" -s "$(submit_script 200000000000)" "http://127.0.0.1:$port/")
  stop_server
  ports=()
  for i in 1 2 3 4; do
    start_server --db "$pg"
    ports+=("$port")
  done
  for i in 0 1 2 3; do
    measure -t 1 -c "$((submit_conns / 4))" -d "${secs}s" -s "$(submit_script $((300000000000 + i * 10000000000)))" \
      "http://127.0.0.1:${ports[$i]}/" > "$work/shared.$i" &
  done
  wait $(jobs -p | grep -v -x -F "$(printf '%s\n' "${pids[@]}")") 2> /dev/null || true
  four_rps=$(cat "$work"/shared.[0-3] | awk '{s += $1} END {print s}')
  four_p99=$(cat "$work"/shared.[0-3] | awk '$2 > m {m = $2} END {print m}')
  for i in 1 2 3 4; do stop_server; done
  row "Shared:one server" "$one_rps" "$one_p99" "$one_rps"
  row "Shared:four servers" "$four_rps" "$four_p99" "$one_rps"
else
  echo "Shared:                     PostgreSQL not installed: not run"
fi
fi

# --- Crash test: acknowledged scores found after kill -9, with each database.
if [[ "$parts" == *" crash "* ]]; then
  bash "$here/crash.sh" "$build" sqlite
  if [ -x "$(ls -d /usr/lib/postgresql/*/bin 2> /dev/null | tail -n 1)/initdb" ]; then
    bash "$here/crash.sh" "$build" postgresql
  fi
fi
