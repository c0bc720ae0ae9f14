# changelog.cmake: the version and the date of the latest entry of debian/changelog, the
# project's one changelog, which name the version of every build, the date of its manual page
# and the time of the files in its packages.
#   changelog_version: the upstream version, such as 1.0.0 of "vorsande (1.0.0-1) unstable"
#   changelog_date: the entry's date as the manual page gives it, such as "December 25, 2026"
#   changelog_time: the entry's time in seconds since 1970
set(changelog ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})

# The first line reads "vorsande (EPOCH:UPSTREAM-REVISION) DISTRIBUTION; urgency=...", with the
# epoch and the Debian revision optional. CMake's versions are numbers and dots only.
file(STRINGS ${changelog} changelog_header LIMIT_COUNT 1)
if(NOT changelog_header MATCHES "^vorsande \\(([0-9]+:)?([0-9]+(\\.[0-9]+)*)(-[^)]+)?\\) ")
    message(FATAL_ERROR "${changelog}: its first line names no version of numbers and dots, "
                        "such as 1.0.0-1: ${changelog_header}")
endif()
set(changelog_version ${CMAKE_MATCH_2})

# The entry ends with a line such as " -- NAME <ADDRESS>  Fri, 25 Dec 2026 15:00:00 +0000".
file(STRINGS ${changelog} changelog_trailer REGEX "^ -- .*  [A-Z][a-z][a-z], " LIMIT_COUNT 1)
set(date_pattern "([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([-+])([0-9][0-9])([0-9][0-9])$")
if(NOT changelog_trailer MATCHES "${date_pattern}")
    message(FATAL_ERROR "${changelog}: no date in its first entry's last line")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND month_names ${CMAKE_MATCH_2} month)
if(month LESS 0)
    message(FATAL_ERROR "${changelog}: no month is called ${CMAKE_MATCH_2}")
endif()
math(EXPR seconds_of_day "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
math(EXPR zone "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")

# The date as written in the entry, in the form that mdoc's .Dd takes.
set(month_full_names January February March April May June July August September October
                     November December)
list(GET month_full_names ${month} month_name)
math(EXPR day_number "${day}")
set(changelog_date "${month_name} ${day_number}, ${year}")

# Days since 1970-01-01 in the proleptic Gregorian calendar, with years that start in March,
# so that a leap day is the last day of its year.
if(month LESS 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 10")
else()
    math(EXPR month "${month} - 2")
endif()
math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400
                + (153 * ${month} + 2) / 5 + ${day_number} - 1 - 719468")
math(EXPR changelog_time "${days} * 86400 + ${seconds_of_day} - ${zone}")
