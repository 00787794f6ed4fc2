#!/bin/sh
# Runs every fuzz target of a QUILLARO_FUZZ build for SECONDS each; fails on any finding.
# New inputs go to BUILD/fuzz-work/NAME (the tree's seeds are only read). A finding's input is
# left in BUILD/findings/NAME/: once fixed, copy it to fuzz/regressions/NAME/ so that every
# `make test` replays it.
#   fuzz/run.sh BUILD SECONDS
set -u
build=$1
seconds=$2
src=$(cd "$(dirname "$0")" && pwd)
status=0
found=0
for exe in "$build"/fuzz/*_fuzz; do
  [ -x "$exe" ] || continue
  found=1
  name=$(basename "$exe" _fuzz)
  work="$build/fuzz-work/$name"
  findings="$build/findings/$name"
  mkdir -p "$work" "$findings"
  seeds=""
  for d in "$src/corpus/$name" "$src/regressions/$name"; do
    [ -d "$d" ] && seeds="$seeds $d"
  done
  echo "fuzz: $name for ${seconds}s"
  # shellcheck disable=SC2086
  if ! "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$work" $seeds > "$build/fuzz-$name.log" 2>&1; then
    echo "fuzz: $name FOUND A FAULT; input in $findings/, log in $build/fuzz-$name.log"
    tail -n 40 "$build/fuzz-$name.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/fuzz-$name.log" | sed "s/^/  /"
  fi
done
[ "$found" = 1 ] || { echo "fuzz: no targets built in $build/fuzz"; exit 1; }
exit $status
