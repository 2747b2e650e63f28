# The compiler's warnings, set on each of the project's own targets rather than on every target
# of the tree. Included by the project and by the fuzz target's build of the text library.
function(tul_target_warnings target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    endif()
endfunction()
