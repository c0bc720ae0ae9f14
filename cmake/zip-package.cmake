# zip-package.cmake: what the Windows and the DOS ZIPs share, which the build makes beside
# the program (packaging/zip.cmake). Every file lies in one folder, zip_folder, at the top of
# the ZIP, so that "Extract here" makes that folder and nothing else beside it; the text
# files have CR LF line ends; the manual is the manual page as plain text; the news is NEWS.
# Set zip_name and zip_folder, call add_zip_texts(GUIDE), then add_zip(PROGRAM_TARGET
# PROGRAM_FILE).
set(zip_texts "")
find_program(ZIP zip)
if(NOT ZIP)
    message(FATAL_ERROR "The build makes its ZIP with Info-ZIP's zip: apt-get install zip")
endif()

# Writes TEXT, whatever its line ends, as the ZIP's file NAME with CR LF.
function(add_zip_text name text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/package/${name} "${text}")
    list(APPEND zip_texts ${CMAKE_CURRENT_BINARY_DIR}/package/${name})
    set(zip_texts "${zip_texts}" PARENT_SCOPE)
endfunction()

# Reads SOURCE, a file of the sources, into VARIABLE; the build is configured again when it
# changes.
function(read_source source variable)
    file(READ ${PROJECT_SOURCE_DIR}/${source} text)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${source})
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# Adds SOURCE, a file of the sources, as the text file NAME.
macro(add_zip_source name source)
    read_source(${source} zip_source_text)
    add_zip_text(${name} "${zip_source_text}")
endmacro()

# Adds GUIDE, a file of the sources in which each @VARIABLE@ is replaced, as README.TXT.
macro(add_zip_guide guide)
    read_source(${guide} zip_guide_text)
    string(CONFIGURE "${zip_guide_text}" zip_guide_text @ONLY)
    add_zip_text(README.TXT "${zip_guide_text}")
endmacro()

# Adds the manual as VORSANDE.TXT, as the manual page renders in plain ASCII (mandoc's
# -T ascii, whose bold and underline, made of backspaces, are taken out). Its FILES section
# leaves out the default of a POSIX build, which these builds have none of.
macro(add_zip_manual)
    find_program(MANDOC mandoc)
    if(NOT MANDOC)
        message(FATAL_ERROR "The ZIP's manual is rendered with mandoc: apt-get install mandoc")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/man/vorsande.6.in vorsande.6 @ONLY)
    execute_process(COMMAND ${MANDOC} -T ascii ${CMAKE_CURRENT_BINARY_DIR}/vorsande.6
                    OUTPUT_VARIABLE zip_manual RESULT_VARIABLE rendered)
    if(NOT rendered EQUAL 0)
        message(FATAL_ERROR "mandoc could not render man/vorsande.6.in")
    endif()
    string(ASCII 8 backspace)
    string(REGEX REPLACE ".${backspace}" "" zip_manual "${zip_manual}")
    add_zip_text(VORSANDE.TXT "${zip_manual}")
endmacro()

# The text files of every ZIP, in their order: GUIDE, the system's own, as README.TXT, then
# the bundled quotes file under the default name, the manual, the news, the licence and the
# authors.
macro(add_zip_texts guide)
    add_zip_guide(${guide})
    add_zip_source(QUOTES.KVT quotes/quotes.kvt)
    add_zip_manual()
    add_zip_source(NEWS.TXT NEWS)
    add_zip_source(LICENSE.TXT LICENSE)
    add_zip_source(AUTHORS.TXT AUTHORS)
endmacro()

# The ZIP, zip_name.zip, of the program and the text files in the order they were added,
# dated at the start of the day of the latest release in NEWS (news.cmake), or at
# SOURCE_DATE_EPOCH where that is set when the build makes it.
# The lists go to zip.cmake with | between their files, since a custom command's argument
# would be split at each semicolon.
function(add_zip program_target program_file)
    string(REPLACE ";" "|" files "${zip_texts}")
    add_custom_command(OUTPUT ${zip_name}.zip
        COMMAND ${CMAKE_COMMAND} -Dzip=${zip_name}.zip -Dfolder=${zip_folder}
                -Dtime=${news_time} -Dprograms=${program_file} -Dfiles=${files}
                -P ${PROJECT_SOURCE_DIR}/packaging/zip.cmake
        DEPENDS ${program_target} ${program_file} ${zip_texts}
                ${PROJECT_SOURCE_DIR}/packaging/zip.cmake
        COMMENT "Making ${zip_name}.zip" VERBATIM)
    add_custom_target(zip ALL DEPENDS ${zip_name}.zip)
endfunction()
