#!/bin/sh
# nightly.sh WORK_DIR BULLETIN_DIR BOARD_NAME
#
# The board's nightly bulletin, for cron: runs rostrum in WORK_DIR and
# publishes the TOPTEN.TXT it made to BULLETIN_DIR only when rostrum ends
# with exit status 0. A failed night leaves the board its last good
# bulletin: the lister's redirection empties TOPTEN.TXT before the lister
# runs, so a bulletin made in place would be lost with the night.
#
# rostrum's own output (the banner, any report) comes first; the script
# then writes one dated line on how the night went. Exit status 0 when the
# bulletin was published, 1 when not, 2 when the arguments are refused:
# WORK_DIR and BULLETIN_DIR must be two directories, since rostrum empties
# the TOPTEN.TXT of the directory it runs in.
#
# topten reads the caller log that TOPTEN_LOG names. A log in the board's
# own form is declared in TOPTEN_FORMAT, or in a FORMAT= line of TOPTEN.CFG
# beside the log, which every run then reads alike (topten(1)); the log
# line, then its format:
#   12/01/26 10:00 Nora Vale                     {MM}/{DD}/{YY} {hh}:{mm} {NAME}
#   01.12.2026 22:14:05 Nora Vale                {DD}.{MM}.{YYYY} {hh}:{mm}:{ss} {NAME}
#   "Vale, Nora",12-01-2026,10:00pm              "{NAME}",{MM}-{DD}-{YYYY},{h}:{mm}{AP}
#   Dec  1 2026 9:05a Logon: Nora Vale (node 2)  {MON} {D} {YYYY} {h}:{mm}{AP} Logon: {NAME} ({*})
# OTHER=skip (TOPTEN_OTHER) passes over the log's other events. A log
# without a call in the period fails the night, and the published bulletin
# stays.
set -u
if [ $# -ne 3 ]; then
    echo "usage: nightly.sh WORK_DIR BULLETIN_DIR BOARD_NAME" >&2
    exit 2
fi
work=$1
bulletins=$2
board=$3

log() {
    echo "$(date '+%Y-%m-%d %H:%M:%S') nightly: $*"
}

# The same directory under another name (a symbolic link, "..") is the
# same device and inode; so is a work TOPTEN.TXT that links to the
# published one.
if [ -d "$work" ] && [ -d "$bulletins" ] && [ "$work" -ef "$bulletins" ]; then
    log "$work and $bulletins are the same directory, where rostrum would empty the" \
        "published bulletin; nothing was done"
    exit 2
fi
if [ -e "$work/TOPTEN.TXT" ] && [ "$work/TOPTEN.TXT" -ef "$bulletins/TOPTEN.TXT" ]; then
    log "$work/TOPTEN.TXT is the published bulletin $bulletins/TOPTEN.TXT, which rostrum" \
        "would empty; nothing was done"
    exit 2
fi
if ! cd "$work"; then
    log "cannot enter $work; the published bulletin stays as it was"
    exit 1
fi
status=0
rostrum "$board" || status=$?
if [ "$status" -ne 0 ]; then
    log "rostrum failed (exit status $status); the published bulletin stays as it was"
    exit 1
fi
# Copied beside the published bulletin, flushed to the disk and renamed
# over it, so that the board never shows half a bulletin, not even after a
# power cut; the directory is flushed after the rename so that the new
# name lasts. A directory that cannot be flushed still has the bulletin.
new="$bulletins/.TOPTEN.TXT.new"
rm -f "$new"
if cp TOPTEN.TXT "$new" && sync "$new" && mv -f "$new" "$bulletins/TOPTEN.TXT"; then
    sync "$bulletins" 2>/dev/null || true
    log "bulletin published to $bulletins/TOPTEN.TXT"
else
    rm -f "$new"
    log "cannot publish to $bulletins; the published bulletin stays as it was"
    exit 1
fi
