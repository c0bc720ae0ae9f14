# install-directories.cmake: run by cmake --install before it installs a file, makes each
# directory of vorsande_directories that is missing, and those above it, 0755 whatever the
# umask of the one who installs. CMake 3.25 makes the directories that an install needs with
# the permissions of CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS less the umask: 0700 under
# umask 077, where no other user could run the program or read its quotes.
foreach(directory IN LISTS vorsande_directories)
    if(NOT IS_ABSOLUTE "${directory}")
        set(directory "${CMAKE_INSTALL_PREFIX}/${directory}")
    endif()
    set(path "$ENV{DESTDIR}${directory}")
    set(missing "")
    while(NOT EXISTS "${path}")
        list(PREPEND missing "${path}")
        get_filename_component(path "${path}" DIRECTORY)
    endwhile()
    foreach(path IN LISTS missing)
        file(MAKE_DIRECTORY "${path}")
        file(CHMOD "${path}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
             GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endforeach()
endforeach()
