#!/usr/bin/env bash
# The pkg-config module of an installed tree that lies elsewhere than its
# prefix (staged or moved) names the prefix's folders as installed, and the
# folders where the tree lies under --define-prefix, each as a clean path (a
# consumer's RUNPATH taken from it reads as a path); a C host built with the
# relocated flags and such a RUNPATH runs. The module lies in
# ROOT/lib/pkgconfig, where the README points.
#   CheckPkgConfig.sh ROOT PREFIX
set -euo pipefail
root=$1 prefix=$2
source_dir=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

library=$(find "$root" -name libLucorSDK.so.1 | head -n 1)
[ -n "$library" ] || { echo "no libLucorSDK.so.1 below $root"; exit 1; }
libdir=$(dirname "$library")
relative_libdir=${libdir#"$root/"}

export PKG_CONFIG_LIBDIR=$root/lib/pkgconfig:$libdir/pkgconfig
unset PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR
# A prefix of /usr names system folders, which pkg-config otherwise leaves out
# of the flags.
export PKG_CONFIG_ALLOW_SYSTEM_CFLAGS=1 PKG_CONFIG_ALLOW_SYSTEM_LIBS=1
check() { # expected value, pkg-config options
  local value
  value=$(pkg-config "${@:2}" LucorSDK) || { echo "pkg-config ${*:2} LucorSDK fails"; exit 1; }
  value=${value%"${value##*[![:space:]]}"} # pkg-config ends flags with a space
  [ "$value" = "$1" ] || { echo "pkg-config ${*:2} gives '$value', not '$1'"; exit 1; }
}
for relocated in "" --define-prefix; do
  if [ -n "$relocated" ]; then at=$root; else at=$prefix; fi
  check "$at/$relative_libdir" $relocated --variable=libdir
  check "$at/include" $relocated --variable=includedir
  check "-I$at/include" $relocated --cflags
  check "-L$at/$relative_libdir -lLucorSDK" $relocated --libs
done

cc -o "$work/pc-consumer" "$source_dir/consumer.c" $(pkg-config --define-prefix --cflags --libs LucorSDK) \
  -Wl,-rpath,"$(pkg-config --define-prefix --variable=libdir LucorSDK)"
consumer_runpath=$(readelf -d "$work/pc-consumer" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$consumer_runpath" = "$libdir" ] || { echo "the consumer's RUNPATH is '$consumer_runpath', not $libdir"; exit 1; }
env -u LD_LIBRARY_PATH "$work/pc-consumer"
[ -f "$root/lib/pkgconfig/LucorSDK.pc" ] || { echo "no LucorSDK.pc in $root/lib/pkgconfig"; exit 1; }
echo "pkg-config: $prefix/$relative_libdir as installed, $libdir relocated"
