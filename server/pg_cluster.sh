#!/bin/bash
# A throw-away PostgreSQL cluster in a folder, for the server's tests and benchmarks.
#   server/pg_cluster.sh start DIR   prints a connection address for it
#   server/pg_cluster.sh stop DIR    stops it and removes DIR
# initdb refuses to run as root, so as root the cluster runs as the postgres user (or a
# system user made for it). It listens only on a Unix socket inside DIR: no port to clash.
set -euo pipefail
cmd=${1:?start or stop}
dir=${2:?folder}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "pg_cluster: no PostgreSQL server binaries found" >&2; exit 1; }

owner=$(id -un)
if [ "$(id -u)" = 0 ]; then
  owner=postgres
  getent passwd "$owner" > /dev/null || useradd --system --no-create-home --shell /usr/sbin/nologin "$owner"
fi
as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u "$owner" -- "$@"; else "$@"; fi
}

case "$cmd" in
  start)
    mkdir -p "$dir"
    chown "$owner" "$dir"
    chmod 700 "$dir"
    as_owner "$bin/initdb" -D "$dir/data" -U quillaro --auth=trust --encoding=UTF8 --locale=C.UTF-8 > "$dir/initdb.log"
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
      -o "-c listen_addresses= -c unix_socket_directories=$dir -c max_connections=200" start > /dev/null
    # root reaches the socket anyway; another user needs the folder opened to them
    chmod 711 "$dir"
    echo "postgresql://quillaro@/postgres?host=$dir"
    ;;
  stop)
    [ -d "$dir/data" ] && as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop > /dev/null || true
    rm -rf "$dir"
    ;;
  *)
    echo "pg_cluster: start or stop" >&2
    exit 2
    ;;
esac
