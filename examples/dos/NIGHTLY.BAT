ECHO OFF
REM The night's top ten callers bulletin for a DOS board.
REM
REM ROSTRUM runs in a work directory of its own: the lister's redirection
REM empties TOPTEN.TXT before the lister runs, so a night that fails there
REM would leave the board an empty bulletin. The bulletin is copied to the
REM bulletin directory only when ROSTRUM ends with exit code 0; otherwise
REM the board keeps its last good one. Standard input comes from NUL, so a
REM report never waits for a key: the night goes on unattended.
REM
REM TOPTEN, the lister that ROSTRUM runs, reads the board's caller log
REM that TOPTEN_LOG names, and leaves out the callers in TOPTEN.EXC beside
REM it. A log in the board's own form is declared in TOPTEN.CFG beside it
REM (here C:\BBS\TOPTEN.CFG, with a line such as
REM FORMAT={MM}/{DD}/{YY} {hh}:{mm} {NAME}), or with SET TOPTEN_FORMAT=
REM before ROSTRUM runs (see ROSTRUM.TXT). A log that holds no call of the
REM period fails the night, and the board keeps its last good bulletin.
REM
REM Put the board's own drive, directories, log and name in the lines
REM below. The name touches "<NUL": a blank between them would reach
REM ROSTRUM as part of the board title.
C:
IF NOT EXIST C:\BBS\WORK\NUL GOTO NOBULL
SET TOPTEN_LOG=C:\BBS\CALLERS.LOG
CD \BBS\WORK
ROSTRUM MUD_FLATS_BBS<NUL
IF ERRORLEVEL 1 GOTO NOBULL
COPY /B TOPTEN.TXT C:\BBS\BULLETIN\TOPTEN.TXT >NUL
GOTO BULLDONE
:NOBULL
ECHO ROSTRUM failed: the published bulletin stays as it was
:BULLDONE
REM ... the rest of the night's work ...
