#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR), starts the staged
# program (offscreen, without a library path of the caller's), then builds
# and runs a small C host against it twice: through the CMake package and
# through pkg-config (CheckPkgConfig.sh).
set -euo pipefail
build=$1
source_dir=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=/opt/lucor

DESTDIR=$work/stage cmake --install "$build" --prefix "$prefix" >/dev/null
stage=$work/stage$prefix
libdir=$(ls -d "$stage"/lib*/ | head -n 1)
libdir=${libdir%/}
test -L "$libdir/libLucorSDK.so" || { echo "no development link"; exit 1; }
test -e "$libdir/libLucorSDK.so.1" || { echo "no SONAME link"; exit 1; }

# The program finds the staged library through its own relative RUNPATH,
# not the build tree's.
program=$stage/bin/LucorClient
runpath=$(readelf -d "$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
case "$runpath" in
  *'$ORIGIN'*) ;;
  *) echo "the installed program's RUNPATH is '$runpath', not relative to \$ORIGIN"; exit 1 ;;
esac
resolved=$(env -u LD_LIBRARY_PATH ldd "$program" | sed -n 's/^[[:space:]]*libLucorSDK\.so\.1 => \(.*\) (.*/\1/p')
[ "$(realpath "$resolved" 2>/dev/null)" = "$(realpath "$libdir/libLucorSDK.so.1")" ] ||
  { echo "the installed program loads libLucorSDK.so.1 from '$resolved', not $libdir"; exit 1; }
# It starts and keeps running until it is told to end (a loader failure
# ends it at once).
env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen "$program" >"$work/program.out" 2>&1 &
started=$!
sleep 2
if ! kill -0 "$started" 2>/dev/null; then
  wait "$started" || true
  echo "the installed program did not start:"; cat "$work/program.out"; exit 1
fi
kill -TERM "$started"
wait "$started" || true

# CMake package.
cmake -S "$source_dir/consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$stage" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
LD_LIBRARY_PATH=$libdir "$work/cmake-build/consumer"

# pkg-config.
"$source_dir/CheckPkgConfig.sh" "$stage" "$prefix"
