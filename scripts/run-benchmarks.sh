#!/bin/sh
# Usage: run-benchmarks.sh BUILD
# Runs every benchmark built under BUILD/bench; each prints "name: value unit"
# lines, kept in BUILD/bench.log. Then each figure is held against
# bench/targets.txt. A benchmark that failed, a figure that misses its target
# or passes a physical limit, and a figure the table lists that no benchmark
# printed are each named, and the run fails.
set -u
build="${1:-build}"
targets="$(dirname "$0")/../bench/targets.txt"
log="$build/bench.log"
: >"$log"
found=0
failed=""
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  found=1
  "$b" >"$log.one" || failed="$failed $(basename "$b")"
  cat "$log.one"
  cat "$log.one" >>"$log"
done
rm -f "$log.one"
[ "$found" = 1 ] || { echo "no benchmarks built" >&2; exit 1; }
awk -v failed="$failed" '
  FNR == NR {
    if ($0 ~ /^[ \t]*(#|$)/) next
    n++; name[n] = $1; bound[n] = $2; value[n] = $3; kind[n] = $4
    next
  }
  /^[a-z0-9_]+: / { figure = $1; sub(/:$/, "", figure); got[figure] = $2 }
  END {
    problems = 0
    split(failed, benches, " ")
    for (i in benches) { print "bench: " benches[i] " failed (its measurement did not complete)"; problems++ }
    for (i = 1; i <= n; i++) {
      f = name[i]
      if (!(f in got) || got[f] !~ /^-?[0-9.]+$/) {
        if (!(f in told)) { print "bench: " f (f in got ? " is " got[f] : " was not measured"); problems++ }
        told[f] = 1
        continue
      }
      v = got[f] + 0
      low = bound[i] == "at-least"
      if ((low && v >= value[i] + 0) || (!low && v <= value[i] + 0)) continue
      what = kind[i] == "limit" ? "passes the physical limit" : "misses its target"
      print "bench: " f " " got[f] " " what " (" bound[i] " " value[i] ")"
      problems++
    }
    if (problems > 0) { print "bench: FAILED, " problems " problem(s); the figures are in the log" ; exit 1 }
    print "bench: every figure meets its target"
  }' "$targets" "$log" >&2
