#!/usr/bin/env bash
# A simulator that never says "ready", or ends first, fails the run through
# either starter (run-with-simulator for the tests, run-beside-simulator for
# scripts/run): with a status and a word on stderr, without starting the
# command, and with the simulator stopped.
#   CheckSimulatorStart.sh NETNS_RUN RUN_WITH_SIMULATOR RUN_BESIDE_SIMULATOR
set -euo pipefail
netns_run=$1 run_with=$2 run_beside=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Stand-ins: a simulator that lists a controller and then hangs, one that
# ends with an error, and a program that only leaves a mark.
cat >"$scratch/never-ready" <<'SIM'
#!/usr/bin/env bash
echo $$ >"$STANDIN_PID_FILE"
echo "network index=0 mac=0011AA000001 address=10.231.0.2 tcp=30310 udp=30311"
exec sleep 600
SIM
cat >"$scratch/ends" <<'SIM'
#!/usr/bin/env bash
echo $$ >"$STANDIN_PID_FILE"
echo "lucor-sim: cannot listen on 10.231.0.2" >&2
exit 3
SIM
cat >"$scratch/program" <<'PROGRAM'
#!/usr/bin/env bash
touch "$STANDIN_MARK"
PROGRAM
chmod +x "$scratch/never-ready" "$scratch/ends" "$scratch/program"

# name, starter, simulator stand-in, what stderr says (a pattern)
cases=(
  "run-with/never-ready with never-ready ready"
  "run-with/ends with ends cannot.listen"
  "run-beside/never-ready beside never-ready ready"
  "run-beside/ends beside ends cannot.listen"
)
run_case() { # name starter simulator
  local out=$scratch/$1
  mkdir -p "$out/work"
  export STANDIN_PID_FILE=$out/pid STANDIN_MARK=$out/mark
  if [ "$2" = with ]; then
    "$netns_run" "$run_with" "$scratch/$3" --network 1 -- "$scratch/program"
  else
    "$netns_run" "$run_beside" "$scratch/$3" "$scratch/program" "$out/work"
  fi >"$out/stdout" 2>"$out/stderr"
}
pids=()
for entry in "${cases[@]}"; do
  read -r name starter simulator _ <<<"$entry"
  run_case "$name" "$starter" "$simulator" &
  pids+=($!)
done
faults=0
fault() {
  echo "FAULT $name: $*"
  sed 's/^/  stderr: /' "$out/stderr"
  faults=$((faults + 1))
}
for k in "${!cases[@]}"; do
  read -r name _ _ says <<<"${cases[k]}"
  out=$scratch/$name
  status=0
  wait "${pids[k]}" || status=$?
  if [ "$status" = 0 ]; then
    fault "the run succeeded"
  elif [ -e "$out/mark" ]; then
    fault "the program started (status $status)"
  elif ! grep -q -E "$says" "$out/stderr"; then
    fault "stderr does not say what failed (/$says/)"
  elif [ ! -s "$out/pid" ]; then
    fault "the simulator stand-in did not start"
  elif kill -0 "$(cat "$out/pid")" 2>/dev/null; then
    kill "$(cat "$out/pid")" 2>/dev/null || true
    fault "the simulator stand-in still runs"
  else
    echo "$name: fails with status $status: $(tail -n 1 "$out/stderr")"
  fi
done
exit $((faults > 0))
