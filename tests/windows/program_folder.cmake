# Installs the program folder afresh: cmake -DBUILD=<build dir> -DFOLDER=<dir> -P program_folder.cmake
file(REMOVE_RECURSE "${FOLDER}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${FOLDER}" --strip
                OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS "${FOLDER}/tul.exe")
    message(FATAL_ERROR "installing the program folder into ${FOLDER} failed (${result})")
endif()
