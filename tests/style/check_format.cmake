# Checks every C and C++ file under SOURCE_DIR/<each of DIRS> against the house format with
# CLANG_FORMAT; fails, naming each file and line, on any difference.
#   cmake -DCLANG_FORMAT=... -DSOURCE_DIR=... "-DDIRS=src;tests" -P check_format.cmake
set(patterns)
foreach(dir IN LISTS DIRS)
    foreach(ext c cpp h)
        list(APPEND patterns "${SOURCE_DIR}/${dir}/*.${ext}")
    endforeach()
endforeach()
file(GLOB_RECURSE files LIST_DIRECTORIES false ${patterns})
list(SORT files)
list(LENGTH files count)
if(count EQUAL 0)
    message(FATAL_ERROR "no C or C++ files under ${SOURCE_DIR}/{${DIRS}}")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror --style=file ${files}
                WORKING_DIRECTORY ${SOURCE_DIR}
                RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_VARIABLE output)
if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
    message("${output}${errors}")
    message(FATAL_ERROR "clang-format: the files above differ from the house format "
                        "(clang-format -i FILE puts one right)")
endif()
message(STATUS "clang-format: ${count} files follow the house format")
