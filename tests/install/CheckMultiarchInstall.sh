#!/usr/bin/env bash
# The pkg-config module where the library goes to a folder below lib:
# configured for the prefix /usr, a Debian build installs its libraries to
# lib/<multiarch>. A second tree of the same sources is configured so (it
# builds nothing: the build's own library stands in for the one it would
# build), its library part staged with DESTDIR, and the staged module checked
# as CheckPkgConfig.sh checks the plain layout's.
#   CheckMultiarchInstall.sh BUILD SOURCE C_COMPILER CXX_COMPILER
set -euo pipefail
build=$1 source=$2 c_compiler=$3 cxx_compiler=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tree=$work/tree
cmake -S "$source" -B "$tree" -DCMAKE_INSTALL_PREFIX=/usr -DLUCOR_BUILD_TESTS=OFF -DLUCOR_BUILD_BENCH=OFF \
  -DCMAKE_C_COMPILER="$c_compiler" -DCMAKE_CXX_COMPILER="$cxx_compiler" >"$work/configure.out" 2>&1 ||
  { cat "$work/configure.out"; echo "the second tree does not configure"; exit 1; }
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$tree/CMakeCache.txt")
case "$libdir" in
  lib/?*) ;;
  *) echo "configured for /usr, this system's libdir is '$libdir', not a folder below lib"; exit 77 ;;
esac
cp -P "$build"/sdk/libLucorSDK.so* "$tree/sdk/"
DESTDIR=$work/stage cmake -P "$tree/sdk/cmake_install.cmake" >/dev/null
"$here/CheckPkgConfig.sh" "$work/stage/usr" /usr
