@ECHO OFF
REM NIGHTLY.BAT WORK_DIR BULLETIN_DIR BOARD_NAME
REM
REM The board's nightly bulletin on Windows, for the board's event or the
REM Task Scheduler: runs ROSTRUM.EXE in WORK_DIR and publishes the TOPTEN.TXT
REM it made to BULLETIN_DIR only when ROSTRUM ends with exit code 0. A failed
REM night leaves the board its last good bulletin: the lister's redirection
REM empties TOPTEN.TXT before the lister runs, so a bulletin made in place
REM would be lost with the night. ROSTRUM.EXE and TOPTEN.EXE must be in
REM WORK_DIR or on the PATH. A BOARD_NAME with blanks goes in quotes.
REM
REM ROSTRUM's own output (the banner, any report) comes first; the script
REM then writes one dated line on how the night went. Exit code 0 when the
REM bulletin was published, 1 when not, 2 when the arguments are refused:
REM WORK_DIR and BULLETIN_DIR must be two directories, since ROSTRUM
REM empties the TOPTEN.TXT of the directory it runs in.
REM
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
SETLOCAL EnableExtensions DisableDelayedExpansion
IF "%~3"=="" GOTO USAGE
SET "work=%~1"
SET "bulletins=%~2"
SET "board=%~3"
REM Both by their full names from where the script started ("\." takes
REM a trailing backslash off).
FOR %%D IN ("%~1\.") DO SET "work_path=%%~fD"
FOR %%D IN ("%~2\.") DO SET "bulletin_path=%%~fD"
REM From here on the names are only taken as they are: a "&" or ">" in
REM one stays a character.
SETLOCAL EnableDelayedExpansion

REM Each entered, the names the system gives them are compared, in any
REM case: "..", a trailing backslash or other capitals make no other
REM directory. One that cannot be entered (a share) keeps its full name.
REM A failed CD sets ERRORLEVEL, one that succeeds leaves it: "(CALL )"
REM sets 0 first.
(CALL )
CD /D "!bulletin_path!" 2>NUL
IF NOT ERRORLEVEL 1 SET "bulletin_path=!CD!"
(CALL )
CD /D "!work_path!" 2>NUL
IF ERRORLEVEL 1 GOTO NO_WORK_DIR
IF /I "!CD!"=="!bulletin_path!" GOTO SAME_DIRECTORY
REM The same directory under a name of another kind (a link or junction,
REM a short name, another drive letter for it) shows a file made here.
SET "probe=NIGHTLY-!RANDOM!.TMP"
SET "same="
TYPE NUL >"!probe!" 2>NUL
IF EXIST "!bulletin_path!\!probe!" SET "same=1"
IF EXIST "!probe!" DEL "!probe!"
IF DEFINED same GOTO SAME_DIRECTORY

<NUL ROSTRUM.EXE !board!
IF ERRORLEVEL 1 GOTO FAILED
REM Copied beside the published bulletin and moved over it, so that the
REM board never shows half a bulletin.
COPY /Y TOPTEN.TXT "!bulletin_path!\TOPTEN.NEW" >NUL
IF ERRORLEVEL 1 GOTO NOT_PUBLISHED
MOVE /Y "!bulletin_path!\TOPTEN.NEW" "!bulletin_path!\TOPTEN.TXT" >NUL
IF ERRORLEVEL 1 GOTO NOT_PUBLISHED
CALL :STAMP
ECHO !stamp! nightly: bulletin published to !bulletins!\TOPTEN.TXT
EXIT /B 0
:FAILED
CALL :STAMP
ECHO !stamp! nightly: ROSTRUM failed; the published bulletin stays as it was
EXIT /B 1
:NOT_PUBLISHED
IF EXIST "!bulletin_path!\TOPTEN.NEW" DEL "!bulletin_path!\TOPTEN.NEW"
CALL :STAMP
ECHO !stamp! nightly: the bulletin could not be published to !bulletins!; the published bulletin stays as it was
EXIT /B 1
:NO_WORK_DIR
CALL :STAMP
ECHO !stamp! nightly: cannot enter !work!; the published bulletin stays as it was
EXIT /B 1
:SAME_DIRECTORY
CALL :STAMP
ECHO !stamp! nightly: !work! and !bulletins! are the same directory, where ROSTRUM would empty the published bulletin; nothing was done
EXIT /B 2
:USAGE
ECHO usage: NIGHTLY.BAT WORK_DIR BULLETIN_DIR BOARD_NAME
EXIT /B 2

REM The local time as YYYY-MM-DD HH:MM:SS, so that the lines sort by date
REM whatever the system's date format: from PowerShell, else from WMIC's
REM LocalDateTime (YYYYMMDDHHMMSS.ffffff+ZZZ), else %DATE% %TIME% as they are.
:STAMP
SET "stamp="
FOR /F "usebackq delims=" %%T IN (`%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe -NoProfile -NonInteractive -Command "Get-Date -Format 'yyyy-MM-dd HH:mm:ss'" 2^>NUL`) DO IF NOT DEFINED stamp SET "stamp=%%T"
IF DEFINED stamp IF "%stamp:~18%"=="" SET "stamp="
IF DEFINED stamp IF NOT "%stamp:~19%"=="" SET "stamp="
IF DEFINED stamp EXIT /B 0
SET "now="
FOR /F "skip=1 tokens=1 delims=. " %%T IN ('%SystemRoot%\System32\wbem\WMIC.exe OS GET LocalDateTime 2^>NUL') DO IF NOT DEFINED now SET "now=%%T"
IF DEFINED now IF NOT "%now:~13%"=="" SET "stamp=%now:~0,4%-%now:~4,2%-%now:~6,2% %now:~8,2%:%now:~10,2%:%now:~12,2%"
IF NOT DEFINED stamp SET "stamp=%DATE% %TIME%"
EXIT /B 0
