# tul_mingw_runtime(<var>): the MinGW runtime DLLs the program and Qt were built against, as
# absolute paths, from where the cross compiler itself finds them.
function(tul_mingw_runtime var)
    set(found "")
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
            message(FATAL_ERROR "The MinGW runtime ${dll} is not where ${CMAKE_CXX_COMPILER} looks")
        endif()
        get_filename_component(path "${path}" REALPATH)
        list(APPEND found "${path}")
    endforeach()
    set(${var} "${found}" PARENT_SCOPE)
endfunction()
