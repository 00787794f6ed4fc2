#!/bin/bash
# make play-web: the score server on a free loopback port with its SQLite default, serving the
# browser build beside its endpoints; prints the address to open and runs until Ctrl-C.
set -euo pipefail
build=${1:-build} site=${2:-build-web/site}
source "$(dirname "$0")/score_server.sh"
trap 'exit 0' INT TERM
start_score_server play-web "$build" --web "$site"
echo "Quillaro in a browser: open http://$address/ (log: $data/server.log; Ctrl-C stops it)"
wait "$server"
