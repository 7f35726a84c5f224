#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR), then builds and runs a
# small C host against it twice: through the CMake package and through
# pkg-config.
set -euo pipefail
build=$1
source_dir=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=/opt/lucor

DESTDIR=$work/stage cmake --install "$build" --prefix "$prefix" >/dev/null
stage=$work/stage$prefix
libdir=$(ls -d "$stage"/lib*/ | head -n 1)
test -L "$libdir/libLucorSDK.so" || { echo "no development link"; exit 1; }
test -e "$libdir/libLucorSDK.so.1" || { echo "no SONAME link"; exit 1; }

# CMake package.
cmake -S "$source_dir/consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$stage" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
LD_LIBRARY_PATH=$libdir "$work/cmake-build/consumer"

# pkg-config.
export PKG_CONFIG_LIBDIR=$libdir/pkgconfig
cc -o "$work/pc-consumer" "$source_dir/consumer.c" $(pkg-config --cflags --libs LucorSDK)
LD_LIBRARY_PATH=$libdir "$work/pc-consumer"
