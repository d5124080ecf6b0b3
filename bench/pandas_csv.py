#!/usr/bin/python3
"""Times pandas' C engine on a K472 log file (";" between fields, UTF-16 with its byte-order mark).

  pandas_csv.py read FILE         reads the file
  pandas_csv.py write FILE OUT    reads the file untimed, then writes the same table to OUT

pandas is told everything a reader could know beforehand: the separator, the encoding, the column
types and that "--" is no reading, its best case. Prints the seconds of the timed step alone
(Python's start and pandas' import are not counted).
"""
import sys
import time

import pandas

COLUMNS = ["ID", "Time Stamp", "Main", "2nd"]
TYPES = {"ID": "int64", "Time Stamp": "float64", "Main": "float64", "2nd": "float64"}


def read(path):
    return pandas.read_csv(path, sep=";", encoding="utf-16", engine="c", header=0, names=COLUMNS, dtype=TYPES,
                           na_values=["--"])


def main():
    step, path = sys.argv[1], sys.argv[2]
    if step == "read":
        start = time.perf_counter()
        read(path)
    else:
        frame = read(path)
        start = time.perf_counter()
        frame.to_csv(sys.argv[3], sep=";", encoding="utf-16", index=False, lineterminator="\r\n")
    print(time.perf_counter() - start)


if __name__ == "__main__":
    main()
