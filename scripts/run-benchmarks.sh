#!/bin/sh
# Runs every benchmark built under BUILD/bench; each prints "name: value unit" lines.
set -e
build="${1:-build}"
found=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  found=1
  "$b"
done
[ "$found" = 1 ] || { echo "no benchmarks built" >&2; exit 1; }
