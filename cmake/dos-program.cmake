# dos-program.cmake: the targets of the DOS build: VORSANDE.COM, the tests' SETCLOCK.COM and
# PIDSVC.COM, and the benchmark's RUNTIMED.COM and FLOOR.COM.
enable_language(ASM)

set(dos_linker_script ${PROJECT_SOURCE_DIR}/cmake/dos-com.ld)

# Links an ELF image laid out for DOS and turns it into the flat NAME.COM beside it.
function(add_com_program target name)
    add_executable(${target} ${ARGN})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} SUFFIX .elf
                                               LINK_DEPENDS ${dos_linker_script})
    target_link_options(${target} PRIVATE -T ${dos_linker_script})
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND objcopy -O binary $<TARGET_FILE:${target}> ${CMAKE_CURRENT_BINARY_DIR}/${name}.COM
        BYPRODUCTS ${CMAKE_CURRENT_BINARY_DIR}/${name}.COM
        COMMENT "Making ${name}.COM")
endfunction()

# The program is compiled as one unit, in which gcc sees the whole program (-fwhole-program):
# it inlines what has one caller, and keeps no function or variable that nothing uses. So the
# anonymous namespaces of the files are one, and their names must differ: an overload from
# another file would be chosen without a word. The memory functions stay a unit of their
# own, outside that view, since the code that gcc generates calls them.
# Configured with -DCMAKE_UNITY_BUILD=OFF, each file is compiled on its own with the same
# flags but -fwhole-program, and the compile database lists each so, for the static checks;
# VORSANDE.COM made so outgrows what the linker script allows it.
if(NOT DEFINED CMAKE_UNITY_BUILD)
    set(CMAKE_UNITY_BUILD ON)
endif()
add_com_program(vorsande_com VORSANDE ${core_sources} src/hosts/host_dos.cpp
                src/dos_memory_functions.cpp)
target_compile_definitions(vorsande_com PRIVATE ${dos_core_definitions})
set_target_properties(vorsande_com PROPERTIES UNITY_BUILD_BATCH_SIZE 0)
target_compile_options(vorsande_com PRIVATE
                       $<$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>:-fwhole-program>)
set_source_files_properties(src/dos_memory_functions.cpp PROPERTIES
    SKIP_UNITY_BUILD_INCLUSION ON
    COMPILE_OPTIONS "-fno-whole-program;-fno-tree-loop-distribute-patterns")

add_com_program(set_clock_com SETCLOCK tests/dos/set_clock.S)
add_com_program(pid_service_com PIDSVC tests/dos/pid_service.S)
set_source_files_properties(tests/dos/set_clock.S tests/dos/pid_service.S PROPERTIES
                            COMPILE_OPTIONS -m32)

# The DOS benchmark's helpers (bench/run_dos_bench.py): its timer and its floor.
add_com_program(run_timed_com RUNTIMED bench/dos/run_timed.S)
add_com_program(floor_com FLOOR bench/dos/floor.S)
set_source_files_properties(bench/dos/run_timed.S bench/dos/floor.S PROPERTIES
                            COMPILE_OPTIONS -m32)

# The ZIP: the program and the text files of every ZIP (zip-package.cmake), whose names are
# of eight letters and three, in one directory whose name DOS takes too.
set(zip_name vorsande-${PROJECT_VERSION}-dos)
set(zip_folder VORSANDE)
include(cmake/zip-package.cmake)
add_zip_texts(docs/dos-readme.txt.in)
add_zip(vorsande_com ${CMAKE_CURRENT_BINARY_DIR}/VORSANDE.COM)
