#!/usr/bin/python3
"""Summaries of benchmark results, as scripts/bench prints them.

  report.py summary FILE.json...           every figure as min / median / max of its runs, with the
                                           load average of those runs beside it
  report.py counts LABEL CALLGRIND JSON    instructions per iteration of a benchmark counted under
                                           callgrind (its measured steps only)

A stall figure taken while the load average was above 1 is marked: it holds time other work had the
processor, so it is not a figure of the program on a quiet machine.
"""
import json
import re
import sys

STATS = ("min", "median", "max")


def runs_of(path):
    """{benchmark name: {figure: {stat: value}}} from a Google Benchmark JSON file."""
    with open(path) as f:
        text = f.read()
    # A program whose benchmarks a filter left out writes nothing.
    data = json.loads(text) if text.strip() else {}
    runs = {}
    for entry in data.get("benchmarks", []):
        if entry.get("error_occurred"):
            runs.setdefault(entry["run_name"], {})["error"] = entry.get("error_message", "error")
            continue
        stat = entry.get("aggregate_name")
        if entry.get("run_type") == "aggregate" and stat not in STATS:
            continue
        figures = runs.setdefault(entry["run_name"], {})
        values = {"time_" + entry["time_unit"]: entry["real_time"]}
        skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
                "real_time", "cpu_time", "time_unit", "aggregate_name", "aggregate_unit", "family_index",
                "per_family_instance_index", "label", "items_per_second", "bytes_per_second"}
        values.update({k: v for k, v in entry.items() if k not in skip and isinstance(v, (int, float))})
        if entry.get("label"):
            figures.setdefault("labels", set()).add(entry["label"])
        for figure, value in values.items():
            slot = figures.setdefault(figure, {})
            if stat:
                slot[stat] = value
            else:  # a single run: it is its own minimum, median and maximum
                slot.setdefault("all", []).append(value)
    for figures in runs.values():
        for figure, slot in figures.items():
            if isinstance(slot, dict) and "all" in slot:
                values = sorted(slot.pop("all"))
                slot.update(min=values[0], median=values[len(values) // 2], max=values[-1])
    return runs


def number(value):
    return f"{value:.4g}" if abs(value) < 1e6 else f"{value:.4e}"


def summary(paths):
    for path in paths:
        for name, figures in runs_of(path).items():
            print(name)
            if "error" in figures:
                print(f"    not measured: {figures['error']}")
                continue
            load = figures.get("load_1min")
            loaded = load is not None and load["max"] > 1
            load_text = f"load {number(load['min'])}-{number(load['max'])}" if load else "load not recorded"
            for figure, slot in figures.items():
                if figure in ("load_1min", "labels", "error"):
                    continue
                mark = "  ** load above 1: not a quiet-machine figure" if loaded and "stall" in figure else ""
                values = "  ".join(f"{stat} {number(slot[stat])}" for stat in STATS)
                print(f"    {figure:<32} {values}   ({load_text}){mark}")


def counts(label, callgrind_file, json_file):
    with open(callgrind_file) as f:
        totals = [int(m.group(1)) for m in re.finditer(r"^(?:summary|totals): (\d+)", f.read(), re.M)]
    with open(json_file) as f:
        entries = [e for e in json.load(f)["benchmarks"] if e.get("run_type") == "iteration"]
    if not totals or not entries:
        print(f"{label}: nothing counted")
        return
    iterations = sum(e["iterations"] for e in entries)
    print(f"{label}: {max(totals) / iterations:,.0f} instructions per iteration ({iterations} iterations)")


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "summary":
        summary(sys.argv[2:])
    elif len(sys.argv) == 5 and sys.argv[1] == "counts":
        counts(*sys.argv[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
