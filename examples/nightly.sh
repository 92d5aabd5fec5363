#!/bin/sh
# nightly.sh [--also FORMAT[,FORMAT...]] WORK_DIR BULLETIN_DIR BOARD_NAME
#
# The board's nightly bulletin, for cron: runs rostrum in WORK_DIR and
# publishes the TOPTEN.TXT it made to BULLETIN_DIR only when rostrum ends
# with exit status 0. A failed night leaves the board its last good
# bulletin: the lister's redirection empties TOPTEN.TXT before the lister
# runs, so a bulletin made in place would be lost with the night.
#
# --also makes the bulletin's other forms too, with rostrum-view, in
# WORK_DIR first: ansi TOPTEN.ANS, text TOPTEN.ASC, html TOPTEN.HTML, png
# TOPTEN.PNG. They are published beside TOPTEN.TXT, and only when the
# night succeeded and every form asked for was made; otherwise every
# published file stays as it was.
#
# rostrum's own output (the banner, any report) comes first; the script
# then writes one dated line on how the night went. Exit status 0 when the
# bulletin was published, 1 when not, 2 when the arguments are refused:
# WORK_DIR and BULLETIN_DIR must be two directories, since rostrum empties
# the TOPTEN.TXT of the directory it runs in.
#
# topten reads the caller log that TOPTEN_LOG names. A log whose lines are
# in the board's own form is declared in topten's TOPTEN_FORMAT, or in a
# FORMAT= line of TOPTEN.CFG beside the log, which every run then reads
# alike (topten(1)); the log line, then its format:
#   12/01/26 10:00 Nora Vale                     {MM}/{DD}/{YY} {hh}:{mm} {NAME}
#   01.12.2026 22:14:05 Nora Vale                {DD}.{MM}.{YYYY} {hh}:{mm}:{ss} {NAME}
#   "Vale, Nora",12-01-2026,10:00pm              "{NAME}",{MM}-{DD}-{YYYY},{h}:{mm}{AP}
#   Dec  1 2026 9:05a Logon: Nora Vale (node 2)  {MON} {D} {YYYY} {h}:{mm}{AP} Logon: {NAME} ({*})
# OTHER=skip (TOPTEN_OTHER) passes over the log's other events. A log
# without a call in the period fails the night, and the published bulletin
# stays.
set -u
usage() {
    echo "usage: nightly.sh [--also FORMAT[,FORMAT...]] WORK_DIR BULLETIN_DIR BOARD_NAME" >&2
    echo "FORMAT is ansi, text, html or png" >&2
    exit 2
}

# The file each form is published as.
file_of() {
    case $1 in
    ansi) echo TOPTEN.ANS ;;
    text) echo TOPTEN.ASC ;;
    html) echo TOPTEN.HTML ;;
    png) echo TOPTEN.PNG ;;
    *) return 1 ;;
    esac
}

also=""
case ${1-} in
--also)
    [ $# -ge 2 ] || usage
    also=$2
    shift 2
    ;;
--also=*)
    also=${1#--also=}
    shift
    ;;
esac
[ $# -eq 3 ] || usage
work=$1
bulletins=$2
board=$3
formats=$(echo "$also" | tr ',' ' ')
for format in $formats; do
    if ! file_of "$format" >/dev/null; then
        echo "nightly.sh: --also takes ansi, text, html or png, not \"$format\"" >&2
        usage
    fi
done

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

# Every form is made before anything is published.
published=TOPTEN.TXT
for format in $formats; do
    file=$(file_of "$format")
    if ! rostrum-view --format="$format" --output="$file" TOPTEN.TXT; then
        log "cannot make the $format form ($file); the published bulletin and its forms stay as they were"
        exit 1
    fi
    case " $published " in
    *" $file "*) ;;
    *) published="$published $file" ;;
    esac
done

# Each file is copied beside the published one and flushed to the disk;
# only once every copy is there are they renamed over the published ones,
# so that the board never shows half a bulletin, nor one night's bulletin
# beside another night's forms, not even after a power cut. The directory
# is flushed after the renames so that the new names last. A directory
# that cannot be flushed still has the files.
staged=""
for file in $published; do
    new="$bulletins/.$file.new"
    rm -f "$new"
    if [ -d "$bulletins/$file" ] || ! cp "$file" "$new" || ! sync "$new"; then
        # shellcheck disable=SC2086 # a list of names without blanks
        rm -f "$new" $staged
        log "cannot publish to $bulletins; the published bulletin and its forms stay as they were"
        exit 1
    fi
    staged="$staged $new"
done
for file in $published; do
    if ! mv -f "$bulletins/.$file.new" "$bulletins/$file"; then
        # shellcheck disable=SC2086 # a list of names without blanks
        rm -f $staged
        log "cannot publish $file to $bulletins; the files before it in \"$published\" were published"
        exit 1
    fi
done
sync "$bulletins" 2>/dev/null || true
if [ "$published" = TOPTEN.TXT ]; then
    log "bulletin published to $bulletins/TOPTEN.TXT"
else
    log "bulletin published to $bulletins/TOPTEN.TXT, with${published#TOPTEN.TXT}"
fi
