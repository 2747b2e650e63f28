# The Windows build's test programs run under wine (wine-run), each in an X server with a window
# manager of its own, on Qt's windows platform: Qt's offscreen platform on Windows has no fonts.
# They find Qt's DLLs and the MinGW runtime in place, through WINEPATH.
get_target_property(_tul_qtcore Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(_tul_qt_bin "${_tul_qtcore}" DIRECTORY)
set(TUL_WINDOWS_DLL_DIRS "${_tul_qt_bin}")
include(${PROJECT_SOURCE_DIR}/cmake/mingw-runtime.cmake)
tul_mingw_runtime(_tul_runtime)
foreach(dll ${_tul_runtime})
    get_filename_component(_tul_dir "${dll}" DIRECTORY)
    list(APPEND TUL_WINDOWS_DLL_DIRS "${_tul_dir}")
endforeach()
list(REMOVE_DUPLICATES TUL_WINDOWS_DLL_DIRS)
list(JOIN TUL_WINDOWS_DLL_DIRS ":" _tul_dlls)

set(TUL_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine/prefix")
set(TUL_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/wine-run")
set(CMAKE_CROSSCOMPILING_EMULATOR "${TUL_WINE_RUN};--prefix;${TUL_WINE_PREFIX};--dlls;${_tul_dlls};--")
# One wine prefix, so one program at a time.
set(TUL_TEST_PROPERTIES RESOURCE_LOCK wine_prefix)
