# cmake -DBUILD_DIR=DIR -P platforms_line.cmake: the last line of the test
# command, written after the tests from what this run of them gave. For
# each platform of platforms.list (written when configuring: its name, how
# its tests run, the label they carry, and why it is left out, split by
# "|"): "passed", "N of M failed", or "left out" and why. A platform's
# tests are those with its label, the Linux ones those with none; a test
# that could not run (its fixture failed) counts as failed.

cmake_minimum_required(VERSION 3.25)

# Which tests carry which label: the build's own test files, read as ctest
# reads them (running ctest itself would write over this run's log).
function(add_test)
endfunction()
function(set_tests_properties name keyword)
  set(properties ${ARGN})
  list(FIND properties LABELS at)
  if(at GREATER_EQUAL 0)
    math(EXPR at "${at} + 1")
    list(GET properties ${at} label)
    set_property(GLOBAL PROPERTY "label_of_${name}" "${label}")
  endif()
endfunction()
macro(subdirs directory)
  include("${CMAKE_CURRENT_LIST_DIR}/${directory}/CTestTestfile.cmake" OPTIONAL)
endmacro()
include("${BUILD_DIR}/CTestTestfile.cmake" OPTIONAL)

# How each test of this run went: while ctest runs this, its log is still
# LastTest.log.tmp (LastTest.log is the run before); by hand, afterwards,
# LastTest.log.
set(log "${BUILD_DIR}/Testing/Temporary/LastTest.log.tmp")
if(NOT EXISTS "${log}")
  set(log "${BUILD_DIR}/Testing/Temporary/LastTest.log")
endif()
set(names "")
if(EXISTS "${log}")
  file(STRINGS "${log}" lines
       REGEX "^[0-9]+/[0-9]+ Test: |^Command: |^Output:$|<end of output>$|^Test (Passed|Failed)")
  set(name "")
  set(not_run FALSE)
  set(in_output FALSE)
  foreach(line IN LISTS lines)
    # What a test wrote is no part of the log's own lines.
    if(in_output)
      if(line MATCHES "<end of output>$")
        set(in_output FALSE)
      endif()
    elseif(line STREQUAL "Output:")
      set(in_output TRUE)
    elseif(line MATCHES "^[0-9]+/[0-9]+ Test: (.*)$")
      set(name "${CMAKE_MATCH_1}")
      set(not_run FALSE)
    elseif(line MATCHES "^Command: ")
      # A test that could not run has no command.
      if(line STREQUAL "Command: \"\"")
        set(not_run TRUE)
      endif()
    elseif(NOT name STREQUAL "")
      get_property(label GLOBAL PROPERTY "label_of_${name}")
      if(NOT DEFINED "ran_${label}")
        set("ran_${label}" 0)
        set("failed_${label}" 0)
      endif()
      math(EXPR "ran_${label}" "${ran_${label}} + 1")
      if(line MATCHES "^Test Failed" OR not_run)
        math(EXPR "failed_${label}" "${failed_${label}} + 1")
      endif()
      set(name "")
    endif()
  endforeach()
endif()

file(STRINGS "${BUILD_DIR}/platforms.list" platforms)
set(text "")
foreach(platform IN LISTS platforms)
  string(REPLACE "|" ";" fields "${platform}|")
  list(GET fields 0 name)
  list(GET fields 1 how)
  list(GET fields 2 label)
  list(GET fields 3 reason)
  if(NOT how STREQUAL "")
    string(APPEND name " ${how}")
  endif()
  if(NOT reason STREQUAL "")
    set(state "left out (${reason})")
  elseif(NOT DEFINED "ran_${label}")
    set(state "left out (none of its tests ran)")
  elseif("${failed_${label}}" EQUAL 0)
    set(state "passed")
  else()
    set(state "${failed_${label}} of ${ran_${label}} failed")
  endif()
  if(NOT text STREQUAL "")
    string(APPEND text "; ")
  endif()
  string(APPEND text "${name}: ${state}")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "Platforms: ${text}")
