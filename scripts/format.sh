#!/bin/sh
# Usage: format.sh [--check]
# Keeps the C++ lines each change touches in .clang-format's layout. The tree
# was formatted whole once, in the commit whose subject starts with "Format
# the whole tree"; every line of a .cpp or .h file changed since then
# (committed or not) is formatted, or with --check only checked: the diff is
# shown and the run fails when one is off.
set -e
cd "$(dirname "$0")/.."
mode="${1:-}"
case "$mode" in
  '' | --check) ;;
  *) echo "format: unknown option $mode (only --check)" >&2; exit 2 ;;
esac
formatter=$(command -v clang-format-14 || command -v clang-format || true)
tool=$(command -v git-clang-format-14 || command -v git-clang-format || true)
if [ -z "$formatter" ] || [ -z "$tool" ]; then
  echo "format: clang-format is missing (Debian package clang-format; make deps installs it)" >&2
  exit 1
fi
base=$(git log --format=%H -1 --grep='^Format the whole tree' 2>/dev/null || true)
if [ -z "$base" ]; then
  echo "format: no commit in this history formatted the whole tree (a shallow clone?)" >&2
  exit 1
fi
if [ "$mode" = --check ]; then
  out=$("$tool" --binary "$formatter" --diff --extensions cpp,h "$base" -- . 2>&1) || true
  case "$out" in
    *"diff --git"* | *"@@"*)
      printf '%s\n' "$out"
      echo "format: the lines above are off .clang-format's layout; make format puts them right" >&2
      exit 1
      ;;
  esac
  echo "format: every C++ line changed since the tree was formatted is in layout"
else
  "$tool" --binary "$formatter" --force --extensions cpp,h "$base" -- . || true
fi
