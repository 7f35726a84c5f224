#!/usr/bin/env bash
# Every ELF program and shared library the build makes, and every one it
# installs, searches only absolute or $ORIGIN-based folders: an empty or
# relative RUNPATH/RPATH entry makes the loader search the current folder
# (or one below it), where a user's files may lie.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

DESTDIR=$work/stage cmake --install "$build" --prefix /opt/lucor >/dev/null

checked=0
failed=0
while IFS= read -r -d '' file; do
  [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ] || continue
  checked=$((checked + 1))
  while IFS= read -r paths; do
    # awk keeps empty fields: "a:" has two entries, "" one empty entry.
    bad=$(awk -F: '{ if (NF == 0) print "(empty)"; for (i = 1; i <= NF; i++)
                       if ($i !~ /^(\/|\$ORIGIN(\/|$)|\$\{ORIGIN\}(\/|$))/) print ($i == "" ? "(empty)" : $i) }' <<<"$paths")
    if [ -n "$bad" ]; then
      echo "$file: search path [$paths] has the entries: $(tr '\n' ' ' <<<"$bad")"
      failed=1
    fi
  done < <(readelf -d "$file" 2>/dev/null | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
done < <(find "$build" "$work/stage" -type f ! -name '*.o' ! -name '*.a' \( -perm -u+x -o -name '*.so*' \) -print0)

[ "$checked" -gt 0 ] || { echo "no ELF file found"; exit 1; }
echo "$checked ELF files checked"
exit $failed
