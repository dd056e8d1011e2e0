# ctest names the tests it skipped but not why. Included by the build, this
# file has every ctest run in the build folder end with one line per skipped
# test and its reason; run as a script (cmake -DLOG=FILE -P SkipReasons.cmake)
# it reads those reasons out of ctest's log, LastTest.log.
#
# A skipped test's block in the log holds its output, and then the pass
# reason that its skip pattern matched; a GoogleTest skip's output has the
# reason between the line "FILE:LINE: Skipped" and "[  SKIPPED ] NAME".

if(NOT CMAKE_SCRIPT_MODE_FILE)
  file(WRITE ${CMAKE_BINARY_DIR}/CTestCustom.cmake
    "set(CTEST_CUSTOM_POST_TEST \"${CMAKE_COMMAND} -DLOG=${CMAKE_BINARY_DIR}/Testing/Temporary/LastTest.log -P ${CMAKE_CURRENT_LIST_FILE}\")\n")
  return()
endif()

cmake_minimum_required(VERSION 3.16)
# While ctest runs, it writes its log under a temporary name; the old log of
# the run before may still stand beside it.
if(EXISTS "${LOG}.tmp")
  set(LOG "${LOG}.tmp")
elseif(NOT EXISTS "${LOG}")
  return()
endif()
file(READ "${LOG}" log)
set(marker "\nSkip regular expression found in output")
set(said_title OFF)
set(rest "${log}")
while(TRUE)
  string(FIND "${rest}" "${marker}" at)
  if(at EQUAL -1)
    break()
  endif()
  string(SUBSTRING "${rest}" 0 ${at} block)
  math(EXPR next "${at} + 1")
  string(SUBSTRING "${rest}" ${next} -1 rest)

  # The test's name, from the last "N/M Test: NAME" line before the marker.
  set(name "?")
  string(FIND "${block}" " Test: " name_at REVERSE)
  if(NOT name_at EQUAL -1)
    math(EXPR name_at "${name_at} + 7")
    string(SUBSTRING "${block}" ${name_at} -1 tail)
    string(FIND "${tail}" "\n" eol)
    string(SUBSTRING "${tail}" 0 ${eol} name)
    set(block "${tail}")
  endif()

  set(reason "(no reason given)")
  string(FIND "${block}" ": Skipped\n" why_at)
  if(NOT why_at EQUAL -1)
    math(EXPR why_at "${why_at} + 10")
    string(SUBSTRING "${block}" ${why_at} -1 tail)
    string(FIND "${tail}" "[  SKIPPED ]" end)
    if(NOT end EQUAL -1)
      string(SUBSTRING "${tail}" 0 ${end} tail)
    endif()
    string(STRIP "${tail}" tail)
    string(REGEX REPLACE "[ \t\r]*\n[ \t\r\n]*" " " tail "${tail}")
    if(NOT tail STREQUAL "")
      set(reason "${tail}")
    endif()
  endif()

  if(NOT said_title)
    message("Skipped tests, and why:")
    set(said_title ON)
  endif()
  message("  ${name}: ${reason}")
endwhile()
