#!/bin/sh
# Usage: fuzz-screen.sh BUILD JOBS SECONDS
# Builds HOST's screen fuzz target (tests/fuzz/host_screen_fuzz.cpp) with clang
# under AddressSanitizer and UndefinedBehaviorSanitizer in BUILD and runs it,
# one process, for SECONDS on the corpus it keeps in BUILD/corpus. Its output
# goes to BUILD/host_screen_fuzz.log, shown where it failed.
set -u
build="$1"
jobs="$2"
seconds="$3"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed (make deps); no fuzz run" >&2
  exit 1
fi
mkdir -p "$build/corpus/host_screen"
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DDIALWAVE_FUZZ=ON -DDIALWAVE_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$jobs" --target host_screen_fuzz >"$build/build.log" 2>&1 ||
  { tail -40 "$build/build.log"; echo "fuzz: the build FAILED; the whole log is $build/build.log" >&2; exit 1; }
log="$build/host_screen_fuzz.log"
echo "fuzz: host_screen_fuzz for $seconds s (log: $log)"
(cd "$build" && ./tests/fuzz/host_screen_fuzz -max_total_time="$seconds" -timeout=20 -max_len=8192 \
  -print_final_stats=1 corpus/host_screen) >"$log" 2>&1
status=$?
grep -E "^Done [0-9]+ runs" "$log"
if [ "$status" -ne 0 ]; then
  grep -v -E "^#[0-9]+" "$log" | tail -60 >&2
  echo "fuzz: FAILED; the input is in $build (crash-*, timeout-*), the whole log is $log" >&2
  exit "$status"
fi
