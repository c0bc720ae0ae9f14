# package-time.cmake: dates every file of a package made by cpack at the time of the
# changelog's latest entry, so that two builds of the same sources make the same bytes.
# SOURCE_DATE_EPOCH, where it is set when cpack runs, is used instead, as it is everywhere.

# The seconds since 1970 of the first date in packaging/changelog, a Debian changelog, whose
# dates read "Tue, 22 Dec 2026 18:00:00 +0000".
function(changelog_epoch out_var)
    set(changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
    file(STRINGS ${changelog} trailer REGEX "^ -- .*  [A-Z][a-z][a-z], " LIMIT_COUNT 1)
    set(date_pattern "([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([-+])([0-9][0-9])([0-9][0-9])$")
    if(NOT trailer MATCHES "${date_pattern}")
        message(FATAL_ERROR "${changelog}: no date in its first entry's last line")
    endif()
    set(day ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_3})
    set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND month_names ${CMAKE_MATCH_2} month)
    math(EXPR seconds_of_day "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
    math(EXPR zone "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
    # Days since 1970-01-01 in the proleptic Gregorian calendar, with years that start in
    # March, so that a leap day is the last day of its year.
    if(month LESS 2)
        math(EXPR year "${year} - 1")
        math(EXPR month "${month} + 10")
    else()
        math(EXPR month "${month} - 2")
    endif()
    math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400
                    + (153 * ${month} + 2) / 5 + ${day} - 1 - 719468")
    math(EXPR epoch "${days} * 86400 + ${seconds_of_day} - ${zone}")
    set(${out_var} ${epoch} PARENT_SCOPE)
endfunction()

changelog_epoch(changelog_time)
set(package_time_script ${PROJECT_BINARY_DIR}/package-time.cpack.cmake)
file(WRITE ${package_time_script}
     "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
     "    set(ENV{SOURCE_DATE_EPOCH} ${changelog_time})\n"
     "endif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${package_time_script})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                                       ${PROJECT_SOURCE_DIR}/packaging/changelog)
