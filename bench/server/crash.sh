#!/bin/bash
# Crash test: clients submit scores while the server is killed with SIGKILL, again and again;
# then the server is started once more on the same database and every score it acknowledged
# (HTTP 200) must be there.
#   bench/server/crash.sh [BUILD] [sqlite|postgresql]     ROUNDS (5), CLIENTS (4)
set -euo pipefail
build=${1:-build}
backend=${2:-sqlite}
rounds=${ROUNDS:-5}
clients=${CLIENTS:-4}
root=$(cd "$(dirname "$0")/../.." && pwd)
code=$(sed -n 's/^score_code *= *//p' "$root/settings.ini")
user=$(printf 'Crash test' | base64)

work=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill -9 "$server" 2> /dev/null || true
  [ -n "${pgdir:-}" ] && bash "$root/server/pg_cluster.sh" stop "$pgdir"
  rm -rf "$work"
}
trap cleanup EXIT

if [ "$backend" = sqlite ]; then
  db="sqlite:$work/crash.sqlite"
else
  pgdir=$(mktemp -d)
  db=$(bash "$root/server/pg_cluster.sh" start "$pgdir")
fi

start_server() {
  mkfifo "$work/fifo"
  "$build/quillaro-server" --listen 127.0.0.1:0 --db "$db" --threads 4 --address-rate 1000000 --hold-rise 0 --hold-first 0 \
    > "$work/fifo" 2> /dev/null &
  server=$!
  local line
  read -r line < "$work/fifo"
  rm -f "$work/fifo"
  port=${line##*:}
}

# One client: a new player each request; a 200 is written down as acknowledged.
client() {
  local round=$1 c=$2 i=0 status
  while :; do
    i=$((i + 1))
    local fid=$((round * 10000000 + c * 1000000 + i)) score=$((i % 842))
    exec 3<> "/dev/tcp/127.0.0.1/$port" 2> /dev/null || return 0
    printf 'GET /app/facebookscore/name.php?fid=%s&sCode=%s&sScore=%s&sUser=%s HTTP/1.0\r\n\r\n' \
      "$fid" "$code" "$(printf %s "$score" | base64)" "$user" >&3 2> /dev/null || return 0
    status=""
    read -r _ status _ <&3 2> /dev/null || true
    exec 3>&-
    [ "$status" = 200 ] || return 0
    echo "$fid,$score" >> "$work/acks"
  done
}

touch "$work/acks"
for round in $(seq 1 "$rounds"); do
  start_server
  for c in $(seq 1 "$clients"); do client "$round" "$c" & done
  sleep "$(awk -v r=$RANDOM 'BEGIN {print 0.5 + r / 32768}')"
  kill -9 "$server"
  wait "$server" 2> /dev/null || true
  server=""
  wait
done

start_server  # the server must come up on the killed database
kill -TERM "$server"
wait "$server"
server=""

acked=$(wc -l < "$work/acks")
if [ "$backend" = sqlite ]; then
  found=$(sqlite3 "${db#sqlite:}" ".mode csv" "CREATE TEMP TABLE acks (fid TEXT, score INTEGER);" \
    ".import $work/acks acks" \
    "SELECT COUNT(*) FROM acks JOIN players USING (fid) WHERE players.best >= acks.score;")
else
  found=$(psql -qtA "$db" -c "CREATE TEMP TABLE acks (fid TEXT, score INTEGER);" \
    -c "\\copy acks FROM '$work/acks' WITH (FORMAT csv)" \
    -c "SELECT COUNT(*) FROM acks JOIN players USING (fid) WHERE players.best >= acks.score;" | tail -n 1)
fi
echo "Crash:$backend  $rounds kills during submissions: $acked acknowledged, $found found after restart, $((acked - found)) lost"
[ "$acked" -gt 0 ] && [ "$found" = "$acked" ]
