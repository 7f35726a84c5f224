#!/usr/bin/env bash
# Runs the C host against the controller simulator: two network controllers
# (one on each veth pair) and one serial controller behind a pseudo-terminal,
# started by tools/scripts/run-with-simulator, whose folder of port links
# (LUCOR_SERIAL_DIR) the host searches, so it never reaches a real port.
# Afterwards asks the simulated network controller itself what it holds.
# Usage (inside tools/scripts/netns-run, LUCOR_NETNS_PAIRS=2): RunHost.sh LUCOR-SIM HOST
set -euo pipefail
sim=$1
host=$2
[ "${LUCOR_IN_PRIVATE_NETNS:-}" = 1 ] || { echo "RunHost.sh: runs only inside tools/scripts/netns-run" >&2; exit 97; }
fail() {
  echo "RunHost.sh: $*" >&2
  exit 1
}

# The host checks these values (EndToEndHost.c).
if [ -z "${LUCOR_SIM_LIST:-}" ]; then
  here=$(cd "$(dirname "$0")" && pwd)
  exec "$here/../../tools/scripts/run-with-simulator" "$sim" --firmware 1.4.2 --hardware 2.1 --group 26 \
    --limits 4000,15000,5.5,36 --analog-id 17 -- "$here/RunHost.sh" "$sim" "$host"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One line per controller: "<kind> index=<n> key=value ...".
declare -A net ser
while read -r kind fields; do
  declare -A f=()
  for pair in $fields; do f[${pair%%=*}]=${pair#*=}; done
  if [ "$kind" = network ] && [ "${f[index]}" = 0 ]; then
    net=([mac]=${f[mac]} [address]=${f[address]} [tcp]=${f[tcp]})
  elif [ "$kind" = serial ]; then
    ser=([mac]=${f[mac]} [com]=${f[com]})
  fi
  unset f
done <"$LUCOR_SIM_LIST"
[ -n "${net[mac]:-}" ] && [ -n "${ser[com]:-}" ] || fail "unexpected simulator controllers: $(cat "$LUCOR_SIM_LIST")"

params=$work/params.lucor_par
"$host" "${net[mac]}" "${net[address]}" "${ser[mac]}" "${ser[com]}" "$params"
grep -q '<lucor_params' "$params" || fail "the parameter file has no parameters"

# The device's own view of the written values, over the text protocol.
exec 3<>"/dev/tcp/${net[address]}/${net[tcp]}"
line=
read_line() { IFS= read -r -d $'\r' -t 5 line <&3; }
printf '+\r' >&3
read_line && [ "$line" = + ] || fail "no handshake answer"
printf 'RP\r' >&3
held=()
while read_line; do
  held+=("$line")
  [ "$line" = 'P!' ] && break
done
printf -- '-\r' >&3
exec 3<&-
holds() {
  local one
  for one in "${held[@]}"; do [ "$one" = "$1" ] && return 0; done
  return 1
}
for expected in 'PE#1' 'PT#0#10#100#1000' 'PN#0#1' 'PN#1#0' 'PO#0#6#0' 'PC#0#350' 'PC#1#0' 'PI#3#255' 'PM#0#1'; do
  holds "$expected" || fail "the device does not hold $expected: ${held[*]}"
done

# run-with-simulator stops the simulator and fails the run unless it ends cleanly.
