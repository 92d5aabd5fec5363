# Copies a text file with CR LF line ends, as DOS and Windows programs and
# editors read them: every LF, with or without a CR before it, becomes CR
# LF; no other byte changes (code page 437 stays code page 437).
#
#     cmake -DINPUT=FILE -DOUTPUT=FILE -P crlf.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
