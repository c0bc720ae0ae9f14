# news_test.cmake: what cmake/news.cmake reads from the heading of NEWS's latest release: the
# version, the manual page's date and the ZIPs' time, and the headings that it refuses.
#   cmake -P news_test.cmake
# Each case runs cmake/news.cmake in a cmake of its own (this script again, with news set to
# a NEWS written for the case), since a refusal ends the script that reads it.
if(DEFINED news)
    include(${CMAKE_CURRENT_LIST_DIR}/../cmake/news.cmake)
    message("${news_version}|${news_date}|${news_time}")
    return()
endif()

set(scratch ${CMAKE_CURRENT_BINARY_DIR}/news_test)
file(MAKE_DIRECTORY ${scratch})
set(failures 0)

# news_case NAME TEXT EXPECTED: the first line of what the run printed is EXPECTED, either
# "VERSION|DATE|TIME", or "refused: heading" or "refused: day" for a run that stopped with
# news.cmake's error about the heading's form or about its day. The times are
# `date -u -d DAY +%s`.
function(news_case name text expected)
    file(WRITE ${scratch}/NEWS "${text}")
    execute_process(COMMAND ${CMAKE_COMMAND} -Dnews=${scratch}/NEWS -P ${CMAKE_CURRENT_LIST_FILE}
                    RESULT_VARIABLE status ERROR_VARIABLE printed)
    string(REGEX REPLACE "[ \n]+" " " message "${printed}")
    if(NOT status EQUAL 0 AND message MATCHES "the latest release is headed")
        set(got "refused: heading")
    elseif(NOT status EQUAL 0 AND message MATCHES "is not in the calendar")
        set(got "refused: day")
    elseif(NOT status EQUAL 0)
        set(got "an error of another kind")
    else()
        string(REGEX REPLACE "\n.*" "" got "${printed}")
    endif()
    if(got STREQUAL expected)
        message(STATUS "ok: ${name}")
    else()
        message(STATUS "FAILED: ${name}: got ${got}, expected ${expected}\n${printed}")
        math(EXPR failures "${failures} + 1")
        set(failures ${failures} PARENT_SCOPE)
    endif()
endfunction()

set(preamble "What changed in each release of vorsande, the latest first.\n\n")
news_case("the latest of two releases"
          "${preamble}vorsande 1.2.10 (2026-12-25)\n\n  * More.\n\nvorsande 1.0.0 (2026-01-01)\n"
          "1.2.10|December 25, 2026|1798156800")
news_case("the first day of 1970" "vorsande 0.0.1 (1970-01-01)\n" "0.0.1|January 1, 1970|0")
news_case("the last day of January" "vorsande 1.0.0 (2024-01-31)\n"
          "1.0.0|January 31, 2024|1706659200")
news_case("a leap day" "vorsande 1.0.0 (2028-02-29)\n" "1.0.0|February 29, 2028|1835395200")
news_case("the leap day of a year divisible by 400" "vorsande 1.0.0 (2000-02-29)\n"
          "1.0.0|February 29, 2000|951782400")
news_case("after the leap day of a year divisible by 400" "vorsande 1.0.0 (2000-03-01)\n"
          "1.0.0|March 1, 2000|951868800")
news_case("after February of a century that is no leap year" "vorsande 1.0.0 (2100-03-01)\n"
          "1.0.0|March 1, 2100|4107542400")
news_case("past 32-bit time" "vorsande 1.0.0 (2038-01-19)\n"
          "1.0.0|January 19, 2038|2147472000")

foreach(refused "2026-02-29" "2100-02-29" "2026-04-31" "2026-13-01" "2026-00-10" "2026-12-00")
    news_case("refused: ${refused}" "${preamble}vorsande 1.0.0 (${refused})\n" "refused: day")
endforeach()
foreach(refused "vorsande 1.0 (2026-12-25)" "vorsande 1.0.0-1 (2026-12-25)"
                "vorsande 1.0.0~rc1 (2026-12-25)" "vorsande 1.0.0 (25 December 2026)"
                "vorsande 1.0.0 (2026-12-25) " "no heading at all")
    news_case("refused: ${refused}" "${preamble}${refused}\n" "refused: heading")
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} of the NEWS cases failed")
endif()
