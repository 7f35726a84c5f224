#!/usr/bin/env bash
# Runs the C host against the controller simulator: two network controllers
# (one on each veth pair) and one serial controller behind a pseudo-terminal
# linked into a folder of the test's own, which LUCOR_SERIAL_DIR hands to the
# host, so its search never reaches a real port. Afterwards asks the
# simulated network controller itself what it holds.
# Usage (inside tools/scripts/netns-run, LUCOR_NETNS_PAIRS=2): RunHost.sh LUCOR-SIM HOST
set -euo pipefail
sim=$1
host=$2
[ "${LUCOR_IN_PRIVATE_NETNS:-}" = 1 ] || { echo "RunHost.sh: runs only inside tools/scripts/netns-run" >&2; exit 97; }

work=$(mktemp -d)
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill -TERM "$sim_pid"
    wait "$sim_pid" || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "RunHost.sh: $*" >&2
  exit 1
}
mkdir "$work/ports"

# The host checks these values (EndToEndHost.c).
"$sim" --serial-dir "$work/ports" --firmware 1.4.2 --hardware 2.1 --group 26 --limits 4000,15000,5.5,36 \
  --analog-id 17 >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 200); do
  grep -qx ready "$work/sim.out" && break
  kill -0 "$sim_pid" 2>/dev/null || { cat "$work/sim.err" >&2; fail "the simulator ended"; }
  sleep 0.05
done
grep -qx ready "$work/sim.out" || fail "the simulator did not get ready"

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
done <"$work/sim.out"
[ -n "${net[mac]:-}" ] && [ -n "${ser[com]:-}" ] || fail "unexpected simulator output: $(cat "$work/sim.out")"

params=$work/params.lucor_par
LUCOR_SERIAL_DIR=$work/ports "$host" "${net[mac]}" "${net[address]}" "${ser[mac]}" "${ser[com]}" "$params"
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

kill -TERM "$sim_pid"
status=0
wait "$sim_pid" || status=$?
sim_pid=
[ "$status" = 0 ] || { cat "$work/sim.err" >&2; fail "the simulator ended with $status"; }
