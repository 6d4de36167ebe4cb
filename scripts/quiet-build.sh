#!/bin/sh
# Usage: quiet-build.sh BUILD JOBS [CMAKE OPTIONS...]
# Configures and builds into BUILD in one line of output; the compiler's every
# step goes to BUILD/build.log. When the build fails, its errors are shown
# (and the end of the log when no error line is found).
set -u
build="$1"
jobs="$2"
shift 2
mkdir -p "$build"
log="$build/build.log"
echo "build: compiling in $build with $jobs jobs (log: $log)"
start=$(date +%s)
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" && cmake --build "$build" -j "$jobs"; } >"$log" 2>&1; then
  echo "build: FAILED" >&2
  if grep -q -E "error:|Error [0-9]|CMake Error|undefined reference" "$log"; then
    grep -E -A4 "error:|CMake Error|undefined reference" "$log" | head -n 80 >&2
  else
    tail -n 40 "$log" >&2
  fi
  echo "build: the whole log is $log" >&2
  exit 1
fi
warnings=$(grep -c "warning:" "$log")
echo "build: done in $(($(date +%s) - start)) s, $warnings compiler warnings (see $log)"
