# package-time.cmake: dates every file of a package made by cpack (the Windows and DOS ZIPs)
# at the start of the day of the latest release in NEWS (cmake/news.cmake), so that two builds
# of the same sources make the same bytes. SOURCE_DATE_EPOCH, where it is set when cpack runs, is used
# instead, as it is everywhere.
set(package_time_script ${PROJECT_BINARY_DIR}/package-time.cpack.cmake)
file(WRITE ${package_time_script}
     "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
     "    set(ENV{SOURCE_DATE_EPOCH} ${news_time})\n"
     "endif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${package_time_script})
