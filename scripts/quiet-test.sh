#!/bin/sh
# Usage: quiet-test.sh BUILD JOBS
# Runs every test of BUILD and prints the summary; the full ctest output goes
# to BUILD/test.log. When tests fail, their names and their own output are
# shown.
set -u
build="$1"
jobs="$2"
log="$build/test.log"
echo "test: running the tests of $build with $jobs jobs (log: $log)"
(cd "$build" && ctest --output-on-failure -j "$jobs") >"$log" 2>&1
status=$?
grep -E "tests passed|Total Test time" "$log"
if [ "$status" -ne 0 ]; then
  # Each failed test's line and the output ctest gives after it, up to the next test.
  awk '/\*\*\*(Failed|Timeout|Exception|Not Run)/ { show = 1; shown++ }
       /^ *[0-9]+\/[0-9]+ Test +#/ && !/\*\*\*/ { show = 0 }
       /^ *Start +[0-9]+:/ { show = 0 }
       show && lines < 400 { print; lines++ }' "$log" >&2
  sed -n '/The following tests FAILED/,$p' "$log" >&2
  echo "test: FAILED; the whole log is $log" >&2
  exit "$status"
fi
