# Installs the program folder afresh: cmake -DBUILD=<build dir> -DFOLDER=<dir> -P program_folder.cmake
file(REMOVE_RECURSE "${FOLDER}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${FOLDER}" --strip
                OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS "${FOLDER}/tul.exe")
    message(FATAL_ERROR "installing the program folder into ${FOLDER} failed (${result})")
endif()
# The answer sheet to print and the guide, made on the build machine, travel with the program.
foreach(paper answer-sheet.pdf guide-ru.html)
    if(NOT EXISTS "${FOLDER}/${paper}")
        message(FATAL_ERROR "the program folder ${FOLDER} has no ${paper}")
    endif()
endforeach()
