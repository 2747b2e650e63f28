# The cross build for 64-bit Windows (the `windows` preset): Qt for Windows as
# scripts/windows-toolkit made it, and through Qt's own toolchain file the MinGW-w64 compilers
# that built it. The toolkit lives in ${XDG_CACHE_HOME:-$HOME/.cache}/tul/qt-windows.
if(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(TUL_WINDOWS_QT "$ENV{XDG_CACHE_HOME}/tul/qt-windows")
else()
    set(TUL_WINDOWS_QT "$ENV{HOME}/.cache/tul/qt-windows")
endif()
if(NOT EXISTS "${TUL_WINDOWS_QT}/.complete")
    message(FATAL_ERROR "No Qt for Windows in ${TUL_WINDOWS_QT}: run scripts/windows-toolkit first "
                        "(scripts/build-windows and scripts/test-windows do).")
endif()
include("${TUL_WINDOWS_QT}/lib/cmake/Qt6/qt.toolchain.cmake")
