#!/bin/sh
# Prepares BUILD/demo, the folder `make run` starts the desk in: the suite's
# program files, an AUTOEXEC.BAT that greets, NUMBERS.TXT with telephone
# numbers for the pop-ups to find on the screen, the modem's phone book, and a
# config.dwv whose modem presets call the numbers of that phone book and whose
# voice presets are voice calls, logged in CALLS.LOG.
#
# The demo files are the user's once written: each is written only where it
# is missing (DOS names match in any case), so that edits survive; with
# --reset they are all written afresh. The program files are rewritten each
# time, and config.dwv is carried into them again, so that an edit of it
# takes effect at the next `make run`.
set -e
build="${1:-build}"
reset="${2:-}"
dwpc="$build/host/dwpc"
demo="$build/demo"
[ -x "$dwpc" ] || { echo "make-demo: $dwpc is not built; run make first" >&2; exit 1; }
case "$reset" in
  ''|--reset) ;;
  *) echo "make-demo: unknown option $reset (--reset writes the demo files afresh)" >&2; exit 2 ;;
esac
mkdir -p "$demo"
"$dwpc" --write-images "$demo"

# put NAME FUNCTION: the file NAME from what FUNCTION prints, unless it is
# there already.
put() {
  if [ "$reset" != --reset ] && ls -A "$demo" | grep -qixF "$1"; then return 0; fi
  if [ "$reset" = --reset ]; then
    ls -A "$demo" | grep -ixF "$1" | while IFS= read -r old; do rm -f "$demo/$old"; done
  fi
  "$2" > "$demo/$1"
}

# DOS text files: CR LF line ends.
autoexec() {
printf '%s\r\n' \
  '@ECHO OFF' \
  'ECHO Welcome to the DialWave demo desk.' \
  'ECHO DIR lists the files, TYPE NUMBERS.TXT shows numbers to dial, EXIT ends dwpc.' \
  'KTMODEM' \
  'KTVOICE' \
  'ECHO ALT-M opens the modem terminal, ALT-V the voice dialer.' \
  'ECHO In the modem pop-up F3 calls a shell on this computer; F9 hangs up.' \
  'ECHO Voice calls go into CALLS.LOG: type a number, ALT-V, F2, T, then F.'
}
numbers() {
printf '%s\r\n' \
  'Numbers to try' \
  '' \
  '  Local shell ....... 555-0100' \
  '  Loopback line ..... 555-0199' \
  '  Front office ...... (555) 234-5678' \
  '  Help desk ......... 555-0123' \
  '  Office computer ... 555-0160'
}
# The modem on COM1 dials through this phone book: a shell on this computer,
# a loopback line that echoes what it is sent, the office computer (another
# shell, with a prompt of its own), and for every other number a voice call,
# which a softphone's dialer would place; here it is logged with its time in
# CALLS.LOG. Every modem preset has a line of its own that answers, so only
# the voice dialer's numbers reach the last line.
phone_book() {
printf '%s\n' \
  '# number        what answers' \
  '555-0100        exec:env TERM=dumb /bin/sh -i' \
  '555-0199        loopback' \
  "555-0160        exec:env TERM=dumb PS1='office\$ ' /bin/sh -i" \
  "*               call:printf '%s %s\\r\\n' \"\$NUMBER\" \"\$(date +%H:%M:%S)\" >> CALLS.LOG"
}
# The set-up answers, as DWVSETUP would write them: modem preset 1 calls the
# shell above, preset 2 the loopback line, preset 3 the office computer (at
# 2400 baud, 7 data bits and even parity); the voice presets are numbers for
# voice calls. modemcfg
# carries them into KTMODEM.EXE, voicecfg into KTVOICE.EXE.
config() {
  printf '%s\r\n' \
  'COMM PORT :            1' \
  'MODEM TYPE :           HAYES' \
  'TOUCH TONE :           Y' \
  'PBX :                  ' \
  'ACCESS :               ' \
  'USER :                 ' \
  'PBX DELAY :            1' \
  'LD DELAY :             15 ' \
  'FOREGROUND :           7 ' \
  'BACKGROUND :           0 ' \
  'PHONE1 :               (555) 234-5678' \
  'PHONE1 LD :            N' \
  'PHONE1 PBX :           N' \
  'PHONE2 :               555-0123' \
  'PHONE2 LD :            N' \
  'PHONE2 PBX :           N' \
  'PHONE3 :               555-0187' \
  'PHONE3 LD :            N' \
  'PHONE3 PBX :           N' \
  'CYCLE :                30' \
  'SCREEN :               MINI' \
  'TERMINAL :             DUMB' \
  'MODEM1 NAME :          Shell' \
  'MODEM1 :               555-0100' \
  'MODEM1 LD :            N' \
  'MODEM1 PBX :           N' \
  'MODEM1 BAUD :          1200' \
  'MODEM1 PARITY :        N' \
  'MODEM1 LOGIN :         ' \
  'MODEM1 SCREEN :        MINI' \
  'MODEM1 TERMINAL :      DUMB' \
  'MODEM2 NAME :          Loopback' \
  'MODEM2 :               555-0199' \
  'MODEM2 LD :            N' \
  'MODEM2 PBX :           N' \
  'MODEM2 BAUD :          1200' \
  'MODEM2 PARITY :        N' \
  'MODEM2 LOGIN :         ' \
  'MODEM2 SCREEN :        MINI' \
  'MODEM2 TERMINAL :      DUMB' \
  'MODEM3 NAME :          Office' \
  'MODEM3 :               555-0160' \
  'MODEM3 LD :            N' \
  'MODEM3 PBX :           N' \
  'MODEM3 BAUD :          2400' \
  'MODEM3 PARITY :        E' \
  'MODEM3 LOGIN :         ' \
  'MODEM3 SCREEN :        MINI' \
  'MODEM3 TERMINAL :      DUMB'
  printf '\032'
}

put AUTOEXEC.BAT autoexec
put NUMBERS.TXT numbers
put phonebook.txt phone_book
put config.dwv config
# A config.dwv the configurators refuse leaves the programs as they were
# written; the desk starts all the same, with their message on the screen.
"$dwpc" --drive "$demo" run modemcfg || echo "make-demo: KTMODEM.EXE keeps its built-in settings" >&2
"$dwpc" --drive "$demo" run voicecfg || echo "make-demo: KTVOICE.EXE keeps its built-in settings" >&2
echo "demo desk ready in $demo"
