#!/bin/bash
# The descriptor attack, measured: a server started under a limit of 1024 descriptors (soft and
# hard, so it cannot raise it), 1100 idle connections from 127.0.0.1, and one ordinary request
# a second from 127.0.0.2. Prints the server's CPU over the same window without and with the
# attack, the difference as a share of one core, and how many ordinary requests were served.
#   bench/server/descriptors.sh [BUILD]      knobs: CONNS (1100), LIMIT (1024), SECONDS_EACH (5)
set -euo pipefail
build=${1:-build}
conns=${CONNS:-1100}
limit=${LIMIT:-1024}
secs=${SECONDS_EACH:-5}
ulimit -n $((conns + 256)) 2> /dev/null || ulimit -n "$(ulimit -Hn)"
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -TERM "$pid" 2> /dev/null && wait "$pid" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/out"
prlimit --nofile="$limit:$limit" "$build/quillaro-server" --listen 127.0.0.1:0 \
  --db "sqlite:$work/s.sqlite" > "$work/out" 2> "$work/log" &
pid=$!
read -r line < "$work/out"
port=${line##*:}
tick=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }

# One request a second from the other address; prints how many got 200.
ordinary() {
  local ok=0
  for _ in $(seq "$secs"); do
    code=$(curl -s -o /dev/null -w '%{http_code}' --max-time 1 --interface 127.0.0.2 \
      "http://127.0.0.1:$port/app/appmore/end.php?l=11" || true)
    [ "$code" = 200 ] && ok=$((ok + 1))
    sleep 1
  done
  echo "$ok"
}

c0=$(cpu)
quiet_ok=$(ordinary)
c1=$(cpu)
for _ in $(seq "$conns"); do exec {fd}<> "/dev/tcp/127.0.0.1/$port" || true; done
sleep 1
c2=$(cpu)
attack_ok=$(ordinary)
c3=$(cpu)
quiet=$(( (c1 - c0) * 1000 / tick ))
attack=$(( (c3 - c2) * 1000 / tick ))
echo "quiet:  ${quiet} ms of CPU in ${secs} s, ${quiet_ok}/${secs} ordinary requests served"
echo "attack: ${attack} ms of CPU in ${secs} s, ${attack_ok}/${secs} ordinary requests served ($conns idle connections from one address)"
awk -v a="$attack" -v q="$quiet" -v s="$secs" 'BEGIN { printf "beyond the served load: %.2f %% of a core\n", (a - q) / (s * 10) }'
echo "held by the server: $(ls "/proc/$pid/fd" | wc -l) descriptors"
