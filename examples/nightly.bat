@ECHO OFF
REM NIGHTLY.BAT WORK_DIR BULLETIN_DIR BOARD_NAME
REM
REM The board's nightly bulletin on Windows, for the board's event or the
REM Task Scheduler: runs ROSTRUM.EXE in WORK_DIR and publishes the TOPTEN.TXT
REM it made to BULLETIN_DIR only when ROSTRUM ends with exit code 0. A failed
REM night leaves the board its last good bulletin: the lister's redirection
REM empties TOPTEN.TXT before the lister runs, so a bulletin made in place
REM would be lost with the night. ROSTRUM.EXE and TOPTEN.EXE must be in
REM WORK_DIR or on the PATH. Exit code 0 when the bulletin was published.
REM ROSTRUM's input is NUL, so that a failed night on a console nobody
REM watches does not stop at "Hit any key to return to system". It comes
REM first: after the name, the blank before it would end the title.
REM
REM TOPTEN.EXE reads the caller log that TOPTEN_LOG names. A log in the
REM board's own form is declared in TOPTEN_FORMAT, or in a FORMAT= line of
REM TOPTEN.CFG beside the log; the braces need no escaping. The log line,
REM then its format:
REM   12/01/26 10:00 Nora Vale                     {MM}/{DD}/{YY} {hh}:{mm} {NAME}
REM   01.12.2026 22:14:05 Nora Vale                {DD}.{MM}.{YYYY} {hh}:{mm}:{ss} {NAME}
REM   "Vale, Nora",12-01-2026,10:00pm              "{NAME}",{MM}-{DD}-{YYYY},{h}:{mm}{AP}
REM   Dec  1 2026 9:05a Logon: Nora Vale (node 2)  {MON} {D} {YYYY} {h}:{mm}{AP} Logon: {NAME} ({*})
REM for example, before the night's run:
REM   SET TOPTEN_FORMAT={MM}/{DD}/{YY} {hh}:{mm} {NAME}
REM OTHER=skip (TOPTEN_OTHER) passes over the log's other events. A log
REM without a call in the period fails the night, and the published
REM bulletin stays.
SETLOCAL
IF "%~3"=="" GOTO USAGE
IF NOT EXIST "%~1\" GOTO NO_WORK_DIR
CD /D "%~1"
<NUL ROSTRUM.EXE %3
IF ERRORLEVEL 1 GOTO FAILED
REM Copied beside the published bulletin and moved over it, so that the
REM board never shows half a bulletin.
COPY /Y TOPTEN.TXT "%~2\TOPTEN.NEW" >NUL
IF ERRORLEVEL 1 GOTO NOT_PUBLISHED
MOVE /Y "%~2\TOPTEN.NEW" "%~2\TOPTEN.TXT" >NUL
IF ERRORLEVEL 1 GOTO NOT_PUBLISHED
ECHO %DATE% %TIME% nightly: bulletin published to %~2\TOPTEN.TXT
EXIT /B 0
:FAILED
ECHO %DATE% %TIME% nightly: ROSTRUM failed; the published bulletin stays as it was
EXIT /B 1
:NOT_PUBLISHED
IF EXIST "%~2\TOPTEN.NEW" DEL "%~2\TOPTEN.NEW"
ECHO %DATE% %TIME% nightly: the bulletin could not be published to %~2; the published bulletin stays as it was
EXIT /B 1
:NO_WORK_DIR
ECHO %DATE% %TIME% nightly: cannot enter %~1; the published bulletin stays as it was
EXIT /B 1
:USAGE
ECHO usage: NIGHTLY.BAT WORK_DIR BULLETIN_DIR BOARD_NAME
EXIT /B 2
