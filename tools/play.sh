#!/bin/bash
# make play: the score server on a free loopback port with its SQLite default, the game
# pointed at it, and the server stopped when the game exits. Extra arguments go to the game.
set -euo pipefail
build=${1:-build}
shift || true
data="${XDG_DATA_HOME:-$HOME/.local/share}/quillaro"
mkdir -p "$data"
fifo=$(mktemp -u)
mkfifo "$fifo"
"$build/quillaro-server" --listen 127.0.0.1:0 > "$fifo" 2>> "$data/server.log" &
server=$!
stop() {
  kill -TERM "$server" 2> /dev/null || true
  wait "$server" 2> /dev/null || true
  rm -f "$fifo"
}
trap stop EXIT
exec 3< "$fifo"
if ! read -r line <&3 || [[ "$line" != "listening on "* ]]; then
  echo "play: the score server did not start; see $data/server.log" >&2
  exit 1
fi
address=${line#listening on }
echo "score server on http://$address (log: $data/server.log)"
"$build/quillaro" --set "base_address=http://$address" "$@"
