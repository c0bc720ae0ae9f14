# zip.cmake: makes a ZIP whose files lie in one folder at its top, the same bytes from the
# same files whoever makes it, wherever, in any time zone and under any umask.
#   cmake -Dzip=OUT.zip -Dfolder=NAME -Dtime=SECONDS -Dfiles="FILE|..." \
#         [-Dprograms="FILE|..."] -P packaging/zip.cmake
# Each file is copied into FOLDER beside OUT.zip, 0644 (a program 0755), and dated at TIME,
# seconds since 1970, or at SOURCE_DATE_EPOCH where that is set. zip stores them in the order
# given, programs first: not in the order that the file system lists them, which differs
# from one file system to another. It leaves out the owner's ids and the extra times (-X) and
# the entry of the folder (-D), which every unzip makes from the files' names, and writes the
# dates in UTC, since a ZIP's date is local time.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" programs "${programs}")
string(REPLACE "|" ";" files "${files}")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(time $ENV{SOURCE_DATE_EPOCH})
endif()
find_program(ZIP zip)
if(NOT ZIP)
    message(FATAL_ERROR "The ZIP is made with Info-ZIP's zip: apt-get install zip")
endif()

get_filename_component(zip "${zip}" ABSOLUTE)
get_filename_component(staging "${zip}" DIRECTORY)
set(staging "${staging}/zip-staging")
file(REMOVE_RECURSE "${staging}")
file(REMOVE "${zip}")
file(MAKE_DIRECTORY "${staging}/${folder}")

set(names "")
foreach(kind IN ITEMS programs files)
    if(kind STREQUAL "programs")
        set(permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
    else()
        set(permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
    foreach(file IN LISTS ${kind})
        get_filename_component(name "${file}" NAME)
        file(COPY "${file}" DESTINATION "${staging}/${folder}" FILE_PERMISSIONS ${permissions})
        list(APPEND names "${folder}/${name}")
    endforeach()
endforeach()

execute_process(COMMAND touch -d @${time} ${names} WORKING_DIRECTORY "${staging}"
                RESULT_VARIABLE touched)
if(NOT touched EQUAL 0)
    message(FATAL_ERROR "Could not date the files of ${zip}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} -q -X -D -9 "${zip}" ${names}
                WORKING_DIRECTORY "${staging}" RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
    message(FATAL_ERROR "zip could not make ${zip}")
endif()
file(REMOVE_RECURSE "${staging}")
