#!/usr/bin/env bash
# scripts/bench --filter may match nothing among one program's benchmarks;
# that program then leaves an empty results file, and the table is still
# printed from the other one.
set -euo pipefail
python=$1
report=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

: >"$dir/model.json"
cat >"$dir/host.json" <<'JSON'
{"benchmarks": [
 {"run_name": "BM_ProgramIdleToEmptyWindow/iterations:1/repeats:3/manual_time", "run_type": "aggregate",
  "aggregate_name": "median", "real_time": 0.04, "time_unit": "s", "figure": 0.034, "reference": 0.006,
  "ratio": 5.5, "rss_mib": 36.0, "reference_rss_mib": 20.5, "rss_ratio": 1.76}
]}
JSON

if ! "$python" "$report" "$dir/model.json" "$dir/host.json" >"$dir/table" 2>"$dir/errors"; then
  echo "FAULT: the report failed:"
  cat "$dir/errors"
  exit 1
fi
grep -q '^| program idle, 8 connected controllers, 10 s, % of a core | 0.034 |' "$dir/table" || {
  echo "FAULT: the idle row is missing or wrong:"
  cat "$dir/table"
  exit 1
}
echo "the table is printed from the results that are there"
