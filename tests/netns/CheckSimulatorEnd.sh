#!/usr/bin/env bash
# run-with-simulator after the command: the command's status is the run's,
# the controller list it was handed holds the simulator's lines, and a
# simulator that does not end cleanly when stopped (a sanitizer's report at
# exit, a crash meanwhile) fails a run whose command passed.
#   CheckSimulatorEnd.sh NETNS_RUN RUN_WITH_SIMULATOR
set -euo pipefail
netns_run=$1 run_with=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A stand-in simulator that lists a controller, says ready and ends with
# STANDIN_END_STATUS when it is stopped.
cat >"$scratch/simulator" <<'SIM'
#!/usr/bin/env bash
trap 'exit "$STANDIN_END_STATUS"' TERM
echo "network index=0 mac=0011AA000001 address=10.231.0.2 tcp=30310 udp=30311"
echo ready
while :; do sleep 0.1; done
SIM
# A program that copies the list it was handed and ends with its status.
cat >"$scratch/program" <<'PROGRAM'
#!/usr/bin/env bash
cp "$LUCOR_SIM_LIST" "$STANDIN_OUT/list"
exit "$1"
PROGRAM
chmod +x "$scratch/simulator" "$scratch/program"

# name, program status, simulator status when stopped, run status, stderr says (a pattern or -)
cases=(
  "both-clean 0 0 0 -"
  "program-fails 5 0 5 -"
  "simulator-unclean 0 3 1 simulator.ended.with.status.3"
  "both-fail 5 3 5 simulator.ended.with.status.3"
)
faults=0
for entry in "${cases[@]}"; do
  read -r name program_status sim_status run_status says <<<"$entry"
  out=$scratch/$name
  mkdir "$out"
  status=0
  STANDIN_OUT=$out STANDIN_END_STATUS=$sim_status "$netns_run" "$run_with" "$scratch/simulator" -- \
    "$scratch/program" "$program_status" >"$out/stdout" 2>"$out/stderr" || status=$?
  if [ "$status" != "$run_status" ]; then
    echo "FAULT $name: the run ended with $status, not $run_status"
  elif [ "$says" != - ] && ! grep -q -E "$says" "$out/stderr"; then
    echo "FAULT $name: stderr does not say /$says/"
  elif ! grep -qx "network index=0 mac=0011AA000001 address=10.231.0.2 tcp=30310 udp=30311" "$out/list"; then
    echo "FAULT $name: the program was not handed the controller list"
  else
    echo "$name: ends with $status"
    continue
  fi
  sed 's/^/  stderr: /' "$out/stderr"
  faults=$((faults + 1))
done
exit $((faults > 0))
