# news.cmake: the version and the day of the latest release that NEWS names, which are the
# version of every build, the date of its manual page and the time of the files in its ZIPs.
# debian/changelog has no say in them, so that a Debian version of any form (1.0.0+dfsg-2,
# 1.0.0~rc1-1, a binNMU's 1.0.0-1+b1) builds the program and the manual as upstream gave them.
#   news_version: the version, such as 1.0.0 of "vorsande 1.0.0 (2026-12-25)"
#   news_date: the day as the manual page gives it, such as "December 25, 2026"
#   news_time: the start of that day, 00:00 UTC, in seconds since 1970
# The tests name a NEWS of their own.
if(NOT DEFINED news)
    set(news ${CMAKE_CURRENT_SOURCE_DIR}/NEWS)
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${news})

# The first line that begins with the program's name heads the latest release. CMake's
# versions are numbers and dots only, and the Windows version resource takes three.
file(STRINGS ${news} news_heading REGEX "^vorsande " LIMIT_COUNT 1)
if(NOT news_heading MATCHES
   "^vorsande ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    message(FATAL_ERROR "${news}: the latest release is headed \"${news_heading}\", not "
                        "\"vorsande MAJOR.MINOR.PATCH (YYYY-MM-DD)\"")
endif()
set(news_version ${CMAKE_MATCH_1})
math(EXPR year "${CMAKE_MATCH_2}")
math(EXPR month "${CMAKE_MATCH_3}")
math(EXPR day "${CMAKE_MATCH_4}")

# A day that the calendar has, 29 February only in a leap year.
set(month_lengths 31 28 31 30 31 30 31 31 30 31 30 31)
math(EXPR by_4 "${year} % 4")
math(EXPR by_100 "${year} % 100")
math(EXPR by_400 "${year} % 400")
if(month GREATER_EQUAL 1 AND month LESS_EQUAL 12)
    math(EXPR month_index "${month} - 1")
    list(GET month_lengths ${month_index} month_length)
    if(month EQUAL 2 AND by_4 EQUAL 0 AND (NOT by_100 EQUAL 0 OR by_400 EQUAL 0))
        set(month_length 29)
    endif()
endif()
if(NOT month_length OR day LESS 1 OR day GREATER month_length)
    message(FATAL_ERROR "${news}: the latest release's day, in \"${news_heading}\", is not in "
                        "the calendar")
endif()

set(month_names January February March April May June July August September October
                November December)
list(GET month_names ${month_index} month_name)
set(news_date "${month_name} ${day}, ${year}")

# Days since 1970-01-01 in the proleptic Gregorian calendar, with years that start in March,
# so that a leap day is the last day of its year.
if(month LESS 3)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
else()
    math(EXPR month "${month} - 3")
endif()
math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400
                + (153 * ${month} + 2) / 5 + ${day} - 1 - 719468")
math(EXPR news_time "${days} * 86400")
