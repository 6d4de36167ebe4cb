#!/bin/sh
# Prepares BUILD/demo, the folder `make run` starts the desk in: the suite's
# program files, an AUTOEXEC.BAT that greets, and NUMBERS.TXT with telephone
# numbers for the pop-ups to find on the screen.
set -e
build="${1:-build}"
dwpc="$build/host/dwpc"
demo="$build/demo"
[ -x "$dwpc" ] || { echo "make-demo: $dwpc is not built; run make first" >&2; exit 1; }
mkdir -p "$demo"
"$dwpc" --write-images "$demo"
# DOS text files: CR LF line ends.
printf '%s\r\n' \
  '@ECHO OFF' \
  'ECHO Welcome to the DialWave demo desk.' \
  'ECHO DIR lists the files, TYPE NUMBERS.TXT shows numbers to dial, EXIT ends dwpc.' \
  'KTMODEM' \
  'KTVOICE' \
  'ECHO ALT-M opens the modem terminal, ALT-V the voice dialer.' \
  > "$demo/AUTOEXEC.BAT"
printf '%s\r\n' \
  'Numbers to try' \
  '' \
  '  Help desk ......... 555-0100' \
  '  Front office ...... (555) 234-5678' \
  > "$demo/NUMBERS.TXT"
echo "demo desk ready in $demo"
