#!/bin/sh
# Runs ROSTRUM.COM on the sample board in DOSBox, headless: a DOS lister
# that prints the sample board's caller listing stands in for topten, the
# board's nightly batch file runs ROSTRUM as examples/dos/NIGHTLY.BAT does
# (in a work directory, input from NUL, the bulletin published only after
# exit code 0), and afterwards the screen DOSBox was left with and the
# published bulletin (through rostrum-view) are shown.
#
#     demo-dos.sh ROSTRUM.COM TOPTEN VIEW NASM DOSBOX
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
mkdir "$board" "$board/WORK" "$board/BULLETIN" "$work/home" "$work/listing"

# The lister: the sample caller log ranked as on the morning after its
# last day, built into a DOS program that prints it.
cp "$examples/CALLERS.LOG" "$examples/TOPTEN.EXC" "$work/listing/"
(cd "$work/listing" && TOPTEN_TODAY=2026-12-22 "$topten" c10 240 >LISTING.TXT)
"$nasm" -f bin -i "$work/listing/" -o "$board/TOPTEN.COM" "$examples/dos/lister.asm"
"$nasm" -f bin -o "$board/SNAPSHOT.COM" "$examples/dos/snapshot.asm"
cp "$com" "$board/ROSTRUM.COM"

# The nightly batch file, as a board would have it; SNAPSHOT keeps the
# screen as ROSTRUM left it, in WORK\SCREEN.TXT.
printf '%s\r\n' '@ECHO OFF' 'SET PATH=C:\;Z:\' 'CD \WORK' \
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
