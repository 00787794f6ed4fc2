#!/bin/sh
# Installs the Debian packages the build needs; as non-root it prints the apt-get line instead.
missing=""
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q && apt-get install -y -q --no-install-recommends $missing
else
  echo "missing packages; run:"
  echo "  sudo apt-get install -y$missing"
  exit 1
fi
