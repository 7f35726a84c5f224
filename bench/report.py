#!/usr/bin/env python3
"""Prints the benchmark table: each figure next to its reference measured in
the same run, their ratio (figure cost / reference cost) and the goal.

usage: report.py RESULT.json... (Google Benchmark JSON output)
Medians over the repetitions; the spread column is the figure's coefficient
of variation across them."""
import json
import statistics
import sys

UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

# The fixed waits the figures are measured against.
POLL_GRANULARITY_S = 0.020  # the wait for a transaction polls every 20 ms
TIMER_PERIOD_S = 0.050  # the worker's transaction timer
# A network-only search: three broadcast cycles of ten 20 ms polls, then the
# 50 ms pause after the probe cycles.
SEARCH_SCHEDULE_S = 3 * 10 * 0.020 + 0.050
# A serial search whose ports stay unanswered: five probe cycles of ten 20 ms
# polls, then the pause.
SERIAL_SEARCH_SCHEDULE_S = 5 * 10 * 0.020 + 0.050


def base_name(run_name):
    """BM_Search/16/iterations:1/manual_time -> BM_Search/16"""
    options = ("min_time:", "iterations:", "repeats:", "real_time", "manual_time", "threads:")
    return "/".join(p for p in run_name.split("/") if not p.startswith(options))


class Results:
    def __init__(self, paths):
        runs = {}
        for path in paths:
            with open(path) as f:
                text = f.read()
            # A program none of whose benchmarks the filter matched writes nothing.
            if not text.strip():
                continue
            for b in json.loads(text)["benchmarks"]:
                runs.setdefault(base_name(b["run_name"]), []).append(b)
        self.runs = runs

    def _pick(self, name, aggregate):
        for b in self.runs.get(name, []):
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") == aggregate:
                return b
        return None

    def _iterations(self, name):
        return [b for b in self.runs.get(name, []) if b.get("run_type") != "aggregate" and not b.get("error_occurred")]

    def has(self, name):
        return bool(self._iterations(name))

    def error(self, name):
        for b in self.runs.get(name, []):
            if b.get("error_occurred"):
                return b.get("error_message", "failed")
        return None

    def _value(self, b, key):
        if key == "time":
            return b["real_time"] * UNIT_SECONDS[b["time_unit"]]
        return b[key]

    def median(self, name, key="time"):
        b = self._pick(name, "median")
        if b is not None:
            return self._value(b, key)
        values = [self._value(b, key) for b in self._iterations(name)]
        return statistics.median(values) if values else None

    def spread(self, name, key="time"):
        values = [self._value(b, key) for b in self._iterations(name)]
        if len(values) < 2 or statistics.mean(values) == 0:
            return None
        return statistics.stdev(values) / statistics.mean(values)


def fmt(value, scale, digits):
    return "-" if value is None else f"{value * scale:.{digits}f}"


def main(paths):
    r = Results(paths)
    rows = []

    def time_row(figure, name, reference, ref_value, scale, unit, digits, goal=None, ref_name=None):
        value = r.median(name)
        rows.append(dict(figure=f"{figure}, {unit}", value=fmt(value, scale, digits), reference=reference,
                         ref=fmt(ref_value, scale, digits),
                         ratio=None if value is None or not ref_value else value / ref_value,
                         goal=goal, spread=r.spread(name), error=r.error(name) or (ref_name and r.error(ref_name))))

    def rate_row(figure, name, reference, ref_name, unit):
        value, ref = r.median(name, "items_per_second"), r.median(ref_name, "items_per_second")
        rows.append(dict(figure=f"{figure}, {unit}", value=fmt(value, 1, 0), reference=reference, ref=fmt(ref, 1, 0),
                         ratio=None if not value or not ref else ref / value, goal=None,
                         spread=r.spread(name, "items_per_second"), error=r.error(name)))

    def counter_row(figure, name, ref_name, key, reference, unit, digits, goal=None, absolute=None):
        value, ref = r.median(name, key), r.median(ref_name, key)
        rows.append(dict(figure=f"{figure}, {unit}", value=fmt(value, 1, digits), reference=reference,
                         ref=fmt(ref, 1, digits), ratio=None if value is None or not ref else value / ref, goal=goal,
                         absolute=absolute, absolute_value=value, spread=r.spread(name, key), error=r.error(name)))

    def listed_row(figure, name, reference):
        value, ref = r.median(name, "listed"), r.median(name, "answering")
        rows.append(dict(figure=figure, value=fmt(value, 1, 0), reference=reference, ref=fmt(ref, 1, 0),
                         ratio=None if value is None or not ref else value / ref, goal=None, floor=1,
                         spread=r.spread(name, "listed"), error=r.error(name)))

    ns, us, ms = 1e9, 1e6, 1e3
    # The floor: the same exported shape from a library of nothing else, so
    # that what the machine charges for the linkage table and the indirect
    # jumps is in both; the plain virtual call only shows what that charge is.
    time_row("range value getter", "BM_RangeGetValue", "same getter exported by a tiny library",
             r.median("BM_FloorGetValue"), ns, "ns", 2, goal=1.2)
    time_row("range value getter", "BM_RangeGetValue", "plain virtual call", r.median("BM_VirtualCall"), ns, "ns", 2)
    time_row("controller model text into its slot", "BM_ControllerModelText", "std::string copy (same text)",
             r.median("BM_ControllerModelCopy"), ns, "ns", 2, goal=2)
    time_row("unique address text into its slot", "BM_UniqueAddressText", "std::string copy (same text)",
             r.median("BM_UniqueAddressCopy"), ns, "ns", 2, goal=2)
    time_row("blocking call (IsConnected) through the worker", "BM_IsConnected",
             "bare hand-off, mutex + condition", r.median("BM_BareHandOff"), us, "µs", 1, goal=3)
    answer = r.median("BM_SimulatorAnswer")
    time_row("read-all, host waiting", "BM_ReadAllWaited",
             f"simulator's answer ({fmt(answer, ms, 2)} ms) + 20 ms poll",
             None if answer is None else answer + POLL_GRANULARITY_S, ms, "ms", 1, goal=1.5)
    time_row("read-all by the 50 ms timer, polled", "BM_ReadAllMany/1", "one timer period",
             TIMER_PERIOD_S, ms, "ms", 1)
    waited = r.median("BM_ReadAllWaited")
    time_row("write, then read back", "BM_WriteReadBack", "two read-alls (host waiting)",
             None if waited is None else 2 * waited, ms, "ms", 1)
    single = r.median("BM_ReadAllMany/1")
    for n in (8, 32):
        time_row(f"read-all begun on {n} controllers, until all done", f"BM_ReadAllMany/{n}",
                 "the same on one controller", single, ms, "ms", 1, goal=2 if n == 32 else None)
    for n in (1, 16, 64):
        time_row(f"search, {n} network controller{'s' if n > 1 else ''}", f"BM_Search/{n}",
                 "fixed schedule", SEARCH_SCHEDULE_S, 1, "s", 3, goal=1.1)
    for n in (256, 500):
        name = f"BM_SearchBurst/{n}"
        time_row(f"search, {n} controllers answering at once", name, "fixed schedule", SEARCH_SCHEDULE_S, 1, "s", 3,
                 goal=1.1)
        listed_row(f"controllers that search listed, {n} answering", name, "controllers answering")
    quiet_port = r.median("BM_SerialSearch/0/1")
    time_row("serial search, one quiet port", "BM_SerialSearch/0/1", "fixed schedule", SERIAL_SEARCH_SCHEDULE_S, 1,
             "s", 3, goal=1.1)
    for kind, port in ((1, "sending noise at 4000 bytes/s"), (2, "sending noise at 500 bytes/s"),
                       (3, "sending an unfinished line")):
        time_row(f"serial search, one port {port}", f"BM_SerialSearch/{kind}/1", "the same, one quiet port",
                 quiet_port, 1, "s", 3, goal=1.2)
    time_row("serial search, one port answering the probe, then noise", "BM_SerialSearch/5/1",
             "the same, then quiet", r.median("BM_SerialSearch/4/1"), 1, "s", 3, goal=1.2)
    time_row("serial search, three ports sending noise", "BM_SerialSearch/1/3", "the same, three quiet ports",
             r.median("BM_SerialSearch/0/3"), 1, "s", 3, goal=1.2)
    rate_row("reply lines dispatched into the record", "BM_ReplyLines", "same bytes from memory",
             "BM_ReplyBytesFromMemory", "lines/s")
    for label, name in (("parameter file written", "BM_ParamsFileWrite"), ("parameter file read", "BM_ParamsFileRead")):
        rate_row(label, name, "same bytes from memory", "BM_ParamsFileFromMemory", "files/s")
    for label, name in (("definition file written", "BM_DefinitionFileWrite"),
                        ("definition file read", "BM_DefinitionFileRead")):
        rate_row(label, name, "same bytes from memory", "BM_DefinitionFileFromMemory", "files/s")
    time_row("program start to first shown window (offscreen)",
             "BM_ProgramStart", "empty QApplication, one window",
             r.median("BM_EmptyWindowStart"), ms, "ms", 1)
    idle, empty = "BM_ProgramIdle", "BM_EmptyWindowIdle"
    counter_row("program idle, 8 connected controllers, 10 s", idle, empty, "cpu_percent",
                "empty QApplication, one window", "% of a core", 3, absolute=0.5)
    counter_row("program resident memory, 8 connected controllers", idle, empty, "rss_mib",
                "empty QApplication, one window", "MiB", 1)

    print("| figure | median | reference | reference median | ratio | goal | spread |")
    print("|---|---:|---|---:|---:|---|---:|")
    missed = []
    for row in rows:
        ratio = "-" if row["ratio"] is None else f"{row['ratio']:.2f}"
        goal = ""
        if row["value"] == "-":
            goal = ""
        elif row.get("absolute") is not None:
            ok = row["absolute_value"] is not None and row["absolute_value"] < row["absolute"]
            goal = f"< {row['absolute']} {'met' if ok else 'MISSED'}"
        elif row.get("floor") is not None:
            ok = row["ratio"] is not None and row["ratio"] >= row["floor"]
            goal = f"≥ {row['floor']}x {'met' if ok else 'MISSED'}"
        elif row["goal"] is not None:
            ok = row["ratio"] is not None and row["ratio"] <= row["goal"]
            goal = f"≤ {row['goal']}x {'met' if ok else 'MISSED'}"
        if "MISSED" in goal:
            missed.append(row["figure"])
        spread = "-" if row["spread"] is None else f"{100 * row['spread']:.0f}%"
        figure = row["figure"] + (f" (error: {row['error']})" if row["error"] else "")
        print(f"| {figure} | {row['value']} | {row['reference']} | {row['ref']} | {ratio} | {goal} | {spread} |")
    print()
    print("ratio: figure cost / reference cost (for rates: reference rate / figure rate).")
    print("spread: coefficient of variation of the figure over the repetitions.")
    if missed:
        print("Goals missed: " + "; ".join(missed))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
