#!/bin/sh
# Prepares BUILD/demo, the folder `make run` starts the desk in: the suite's
# program files, an AUTOEXEC.BAT that greets, and NUMBERS.TXT with telephone
# numbers for the pop-ups to find on the screen, and the modem's phone book.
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
  '  Local shell ....... 555-0100' \
  '  Loopback line ..... 555-0199' \
  '  Front office ...... (555) 234-5678' \
  > "$demo/NUMBERS.TXT"
# The modem on COM1 dials through this phone book: a shell on this computer
# and a loopback line that echoes what it is sent.
printf '%s\n' \
  '# number        what answers' \
  '555-0100        exec:env TERM=dumb /bin/sh -i' \
  '555-0199        loopback' \
  > "$demo/phonebook.txt"
echo "demo desk ready in $demo"
