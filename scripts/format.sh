#!/bin/sh
# Keeps the lines a change touches in .clang-format's layout. The tree was
# formatted whole once, in the commit whose subject starts with
# "Format the whole tree"; every line changed since then (committed or not)
# is checked (--check, exit 1 and the diff when one is off) or formatted.
set -e
cd "$(dirname "$0")/.."
mode="${1:-}"
case "$mode" in ''|--check) ;; *) echo "format: unknown option $mode (--check only checks)" >&2; exit 2 ;; esac
tool=$(command -v git-clang-format-14 || command -v git-clang-format || true)
[ -n "$tool" ] || { echo "format: git-clang-format is missing (Debian package clang-format)" >&2; exit 1; }
base=$(git log --format=%H -1 --grep='^Format the whole tree' 2>/dev/null || true)
[ -n "$base" ] || { echo "format: no commit formatted the whole tree; nothing to compare with" >&2; exit 1; }
if [ "$mode" = --check ]; then
  out=$("$tool" --binary "$(command -v clang-format-14 || command -v clang-format)" --diff --extensions cpp,h "$base" -- . 2>&1 || true)
  case "$out" in
    *"diff --git"*) printf '%s\n' "$out"; echo "format: the lines above are off .clang-format's layout; run make format" >&2; exit 1 ;;
  esac
  echo "format: every line changed since the whole tree was formatted is in layout"
else
  "$tool" --binary "$(command -v clang-format-14 || command -v clang-format)" --extensions cpp,h "$base" -- . || true
fi
