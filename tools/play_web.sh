#!/bin/bash
# make play-web: the score server on a free loopback port with its SQLite default, serving the
# browser build beside its endpoints; prints the address to open and runs until Ctrl-C.
set -euo pipefail
build=${1:-build} site=${2:-build-web/site}
data="${XDG_DATA_HOME:-$HOME/.local/share}/quillaro"
mkdir -p "$data"
fifo=$(mktemp -u)
mkfifo "$fifo"
"$build/quillaro-server" --listen 127.0.0.1:0 --web "$site" > "$fifo" 2>> "$data/server.log" &
server=$!
stop() {
  kill -TERM "$server" 2> /dev/null || true
  wait "$server" 2> /dev/null || true
  rm -f "$fifo"
}
trap stop EXIT
trap 'exit 0' INT TERM
exec 3< "$fifo"
if ! read -r line <&3 || [[ "$line" != "listening on "* ]]; then
  echo "play-web: the score server did not start; see $data/server.log" >&2
  exit 1
fi
echo "Quillaro in a browser: open http://${line#listening on }/ (log: $data/server.log; Ctrl-C stops it)"
wait "$server"
