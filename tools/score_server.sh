# Sourced by the play scripts: start_score_server NAME BUILD [SERVER ARGS...] starts the score
# server on a free loopback port with its SQLite default, stops it when the script exits, and
# leaves its address in $address. NAME prefixes the error line when it does not start.
data="${XDG_DATA_HOME:-$HOME/.local/share}/quillaro"
start_score_server() {
  local name=$1 build=$2 line
  shift 2
  mkdir -p "$data"
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  "$build/quillaro-server" --listen 127.0.0.1:0 "$@" > "$fifo" 2>> "$data/server.log" &
  server=$!
  trap stop_score_server EXIT
  exec 3< "$fifo"
  if ! read -r line <&3 || [[ "$line" != "listening on "* ]]; then
    echo "$name: the score server did not start; see $data/server.log" >&2
    exit 1
  fi
  address=${line#listening on }
}
stop_score_server() {
  kill -TERM "$server" 2> /dev/null || true
  wait "$server" 2> /dev/null || true
  rm -f "$fifo"
}
