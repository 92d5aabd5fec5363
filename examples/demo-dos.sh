#!/bin/sh
# Runs ROSTRUM.COM and TOPTEN.COM on the sample board in DOSBox, headless:
# the board's nightly batch file runs ROSTRUM as examples/dos/NIGHTLY.BAT
# does (the caller log named in TOPTEN_LOG, in a work directory, input from
# NUL, the bulletin published only after exit code 0), ROSTRUM runs TOPTEN
# on the sample board's caller log, and afterwards the screen DOSBox was
# left with and the published bulletin (through rostrum-view) are shown.
#
#     demo-dos.sh ROSTRUM.COM TOPTEN.COM VIEW NASM DOSBOX
set -eu
com=$1
topten=$2
view=$3
nasm=$4
dosbox=$5
examples=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/rostrum-demo-dos-XXXXXX")
trap 'rm -rf "$work"' EXIT
board=$work/board
mkdir "$board" "$board/WORK" "$board/BULLETIN" "$work/home"

# The board: its caller log and the callers left out, ranked as on the
# morning after the log's last day; the two programs beside each other.
cp "$examples/CALLERS.LOG" "$examples/TOPTEN.EXC" "$board/"
"$nasm" -f bin -o "$board/SNAPSHOT.COM" "$examples/dos/snapshot.asm"
cp "$com" "$board/ROSTRUM.COM"
cp "$topten" "$board/TOPTEN.COM"

# The nightly batch file, as a board would have it; SNAPSHOT keeps the
# screen as ROSTRUM left it, in WORK\SCREEN.TXT.
printf '%s\r\n' '@ECHO OFF' 'SET PATH=C:\;Z:\' 'SET TOPTEN_LOG=C:\CALLERS.LOG' \
  'SET TOPTEN_TODAY=2026-12-22' 'CD \WORK' \
  'SNAPSHOT C:\ROSTRUM.COM mud_flats_bbs<NUL' 'IF ERRORLEVEL 1 GOTO FAILED' \
  'COPY /B TOPTEN.TXT C:\BULLETIN\TOPTEN.TXT >NUL' 'ECHO complete>C:\RESULT.TXT' 'GOTO END' \
  ':FAILED' 'ECHO failed>C:\RESULT.TXT' ':END' >"$board/NIGHTLY.BAT"

cat >"$work/dosbox.conf" <<'CONF'
[sdl]
output=surface
[dosbox]
memsize=16
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
CONF
HOME=$work/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout 60 "$dosbox" -conf "$work/dosbox.conf" -c "mount c \"$board\"" -c "c:" \
  -c "CALL NIGHTLY.BAT" -c exit >"$work/dosbox.log" 2>&1 || {
  echo "DOSBox did not finish; its output:" >&2
  cat "$work/dosbox.log" >&2
  exit 1
}

echo "The screen DOSBox was left with:"
tr -d '\r' <"$board/WORK/SCREEN.TXT" | sed -n '1p'
# The rows, up to the last one that holds anything.
tr -d '\r' <"$board/WORK/SCREEN.TXT" | sed '1d' | awk '{ rows[NR] = $0; if ($0 != "") last = NR }
  END { for (i = 1; i <= last; i++) print "|" rows[i] }'
echo
echo "The nightly batch file saw the run as: $(tr -d '\r' <"$board/RESULT.TXT")"
echo
"$view" "$board/BULLETIN/TOPTEN.TXT"
[ "$(tr -d '\r ' <"$board/RESULT.TXT")" = complete ]
