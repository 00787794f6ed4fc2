#!/bin/bash
# make play: the score server on a free loopback port with its SQLite default, the game
# pointed at it, and the server stopped when the game exits. Extra arguments go to the game.
set -euo pipefail
build=${1:-build}
shift || true
source "$(dirname "$0")/score_server.sh"
start_score_server play "$build"
echo "score server on http://$address (log: $data/server.log)"
"$build/quillaro" --set "base_address=http://$address" "$@"
