#!/usr/bin/env bash
# The table of scripts/bench made from results written here; the case names
# what is shown:
#   one-side-empty  scripts/bench --filter may match nothing among one
#                   program's benchmarks; that program then leaves an empty
#                   results file, and the table is still printed from the
#                   other one.
#   turns           a figure measured in turns with its reference shows the
#                   median of the repetitions' own ratios (not the ratio of
#                   two medians), and a burst row the fewest controllers that
#                   any repetition listed (not the median).
set -euo pipefail
python=$1
report=$2
case=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

: >"$dir/model.json"
if [ "$case" = one-side-empty ]; then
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
else
  cat >"$dir/host.json" <<'JSON'
{"benchmarks": [
 {"run_name": "BM_RangeGetValueToFloor/manual_time", "run_type": "iteration", "real_time": 40000, "time_unit": "ns",
  "figure": 2.0e-9, "reference": 2.0e-9, "ratio": 1.0},
 {"run_name": "BM_RangeGetValueToFloor/manual_time", "run_type": "iteration", "real_time": 40000, "time_unit": "ns",
  "figure": 3.0e-9, "reference": 2.0e-9, "ratio": 1.5},
 {"run_name": "BM_RangeGetValueToFloor/manual_time", "run_type": "iteration", "real_time": 40000, "time_unit": "ns",
  "figure": 2.2e-9, "reference": 3.0e-9, "ratio": 0.73},
 {"run_name": "BM_RangeGetValueToFloor/manual_time", "run_type": "aggregate", "aggregate_name": "median",
  "real_time": 40000, "time_unit": "ns", "figure": 2.2e-9, "reference": 2.0e-9, "ratio": 1.0},
 {"run_name": "BM_SearchBurst/500/iterations:1/repeats:3/manual_time", "run_type": "iteration",
  "real_time": 0.66, "time_unit": "s", "listed": 500, "answering": 500},
 {"run_name": "BM_SearchBurst/500/iterations:1/repeats:3/manual_time", "run_type": "iteration",
  "real_time": 0.66, "time_unit": "s", "listed": 480, "answering": 500},
 {"run_name": "BM_SearchBurst/500/iterations:1/repeats:3/manual_time", "run_type": "iteration",
  "real_time": 0.66, "time_unit": "s", "listed": 500, "answering": 500},
 {"run_name": "BM_SearchBurst/500/iterations:1/repeats:3/manual_time", "run_type": "aggregate",
  "aggregate_name": "median", "real_time": 0.66, "time_unit": "s", "listed": 500, "answering": 500}
  ]}
JSON

  "$python" "$report" "$dir/model.json" "$dir/host.json" >"$dir/table"
  fail() {
    echo "FAULT: $1:"
    cat "$dir/table"
    exit 1
  }
  grep -q '^| range value getter, ns | 2.20 | same getter exported by a tiny library | 2.00 | 1.00 | ≤ 1.2x met |' \
    "$dir/table" || fail "the getter's ratio is not the median of the repetitions' ratios"
  grep -q '^| controllers that search listed (fewest), 500 answering | 480 | controllers answering | 500 | 0.96 |' \
    "$dir/table" || fail "the burst row does not list the fewest"
  echo "ratios of turns and the fewest listed are reported"
fi
