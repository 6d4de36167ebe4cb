#!/bin/sh
# Starts dwpc on the demo desk that make-demo.sh prepared.
set -e
build="${1:-build}"
dwpc="$(cd "$build/host" && pwd)/dwpc"
demo="$build/demo"
[ -d "$demo" ] || sh "$(dirname "$0")/make-demo.sh" "$build"
# dwpc draws the PC's characters as UTF-8; without a UTF-8 locale it refuses
# to start, so a shell without one gets C.UTF-8 for this run.
if [ "$(locale charmap 2>/dev/null)" != "UTF-8" ]; then
  echo "run-desk: the locale is not UTF-8; using LC_ALL=C.UTF-8 for dwpc" >&2
  LC_ALL=C.UTF-8
  export LC_ALL
fi
cd "$demo"
exec "$dwpc"
