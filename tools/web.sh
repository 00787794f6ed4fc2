#!/bin/bash
# make web: the browser front end with the system's emscripten, in its own build folder. The
# level tables come from the native build's generator. Emscripten's cache is the build
# folder's own, seeded from the system's prebuilt libraries, so nothing outside is written.
set -euo pipefail
host=$1 out=$2 jobs=${3:-2}
export NODE_PATH=/usr/share/nodejs
export EM_CACHE="$PWD/$out/em-cache"
mkdir -p "$out"
system_cache=$(dirname "$(readlink -f "$(command -v emcc)")")/cache
[ -d "$system_cache" ] || system_cache=/usr/share/emscripten/cache
if [ ! -e "$EM_CACHE/sysroot_install.stamp" ] && [ -d "$system_cache" ]; then
  rm -rf "$EM_CACHE"
  mkdir -p "$EM_CACHE"
  cp -rs "$system_cache/." "$EM_CACHE/"
fi
[ -e "$EM_CACHE/sysroot_install.stamp" ] || export EM_FROZEN_CACHE=0  # no prebuilt libraries: build them once
cmake --build "$host" -j "$jobs" --target quillaro_levelgen
if [ ! -e "$out/build.ninja" ]; then
  emcmake cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLARO_HOST_BUILD="$PWD/$host" > /dev/null
fi
cmake --build "$out" -j "$jobs"
