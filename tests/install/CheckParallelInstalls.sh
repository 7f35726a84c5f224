#!/usr/bin/env bash
# Installs of one build tree run side by side, as the suite runs them: each
# to a prefix of its own, half of them staged (DESTDIR). Each install's
# pkg-config file names its own prefix, and every install succeeds.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
installs=8
rounds=3

faults=0
for ((round = 0; round < rounds; round++)); do
  pids=()
  for ((k = 0; k < installs; k++)); do
    if ((k % 2)); then
      DESTDIR=$work/stage-$round-$k cmake --install "$build" --prefix "/opt/lucor-$round-$k"
    else
      cmake --install "$build" --prefix "$work/prefix-$round-$k"
    fi >"$work/out-$round-$k" 2>&1 &
    pids+=($!)
  done
  for ((k = 0; k < installs; k++)); do
    if ((k % 2)); then
      prefix=/opt/lucor-$round-$k root=$work/stage-$round-$k$prefix
    else
      prefix=$work/prefix-$round-$k root=$prefix
    fi
    if ! wait "${pids[k]}"; then
      echo "FAULT: the install to $prefix failed:"; sed 's/^/  /' "$work/out-$round-$k"
      faults=$((faults + 1))
      continue
    fi
    files=$(find "$root" -name LucorSDK.pc)
    if [ "$(wc -l <<<"$files")" != 1 ] || [ -z "$files" ]; then
      echo "FAULT: the install to $prefix has the pkg-config files [$files]"
      faults=$((faults + 1))
    elif ! grep -qx "prefix=$prefix" "$files"; then
      echo "FAULT: the install to $prefix has a pkg-config file with $(grep '^prefix=' "$files")"
      faults=$((faults + 1))
    fi
  done
  rm -rf "$work"/stage-* "$work"/prefix-*
done
echo "$((installs * rounds)) installs, $faults faults"
exit $((faults > 0))
