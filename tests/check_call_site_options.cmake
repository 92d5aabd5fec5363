# Every core source is compiled, for every platform built, so that the call
# site in a report is right: nothing inlined into its functions (for MS-DOS
# nothing but the small helpers) and no call made a jump, so that the place
# right after a service call lies in the function that made it. Reads the
# builds' compile commands; the last of -fX and -fno-X on a command line is
# the one that holds.
#
#   cmake -DSOURCES=FILE|FILE|... -DCOMMANDS=compile_commands.json [-DDOS=ON]
#         [-DWINDOWS_COMMANDS=compile_commands.json] -P check_call_site_options.cmake
#
# COMMANDS is the root build's: the Linux compiles, and the MS-DOS ones
# (-m16) when DOS is ON; WINDOWS_COMMANDS the Windows build's.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" sources "${SOURCES}")
if(NOT sources)
  message(FATAL_ERROR "no core sources given")
endif()

# Whether the last -fNAME or -fno-NAME among the words is -fno-NAME.
function(turned_off words name result)
  set(off FALSE)
  foreach(word IN LISTS words)
    if(word STREQUAL "-f${name}")
      set(off FALSE)
    elseif(word STREQUAL "-fno-${name}")
      set(off TRUE)
    endif()
  endforeach()
  set(${result} ${off} PARENT_SCOPE)
endfunction()

function(keeps_call_sites words result)
  turned_off("${words}" optimize-sibling-calls no_jumps)
  turned_off("${words}" inline no_inlining)
  turned_off("${words}" inline-functions no_inline_functions)
  turned_off("${words}" inline-functions-called-once no_called_once)
  if(no_jumps AND (no_inlining OR (no_inline_functions AND no_called_once)))
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

set(failures "")

# PLATFORM's compiles in the file, those with -m16 (MS-DOS) or without.
function(check_platform platform file m16)
  if(NOT EXISTS "${file}")
    set(failures "${failures}\n${platform}: no compile commands in ${file}" PARENT_SCOPE)
    return()
  endif()
  file(READ "${file}" json)
  string(JSON count LENGTH "${json}")
  set(found "")
  set(problems "")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
      string(JSON source GET "${json}" ${index} file)
      if(NOT source IN_LIST sources)
        continue()
      endif()
      string(JSON command GET "${json}" ${index} command)
      separate_arguments(words UNIX_COMMAND "${command}")
      if(("-m16" IN_LIST words) AND NOT m16)
        continue()
      elseif(m16 AND NOT ("-m16" IN_LIST words))
        continue()
      endif()
      list(APPEND found "${source}")
      keeps_call_sites("${words}" ok)
      if(NOT ok)
        string(APPEND problems "\n${platform}: ${source} is compiled without the call sites' options:\n  ${command}")
      endif()
    endforeach()
  endif()
  foreach(source IN LISTS sources)
    if(NOT source IN_LIST found)
      string(APPEND problems "\n${platform}: ${source} is not compiled at all")
    endif()
  endforeach()
  set(failures "${failures}${problems}" PARENT_SCOPE)
endfunction()

check_platform(Linux "${COMMANDS}" FALSE)
if(DOS)
  check_platform(MS-DOS "${COMMANDS}" TRUE)
endif()
if(WINDOWS_COMMANDS)
  check_platform(Windows "${WINDOWS_COMMANDS}" FALSE)
endif()

if(failures)
  message(FATAL_ERROR "The call sites of the core would be wrong:${failures}")
endif()
list(LENGTH sources source_count)
message(STATUS "${source_count} core sources, each compiled to keep its call sites")
