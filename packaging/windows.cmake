# The Windows program folder, and the installer and zip CPack makes of it.
#
# The folder holds tul.exe (a windowed program, its icon and version in its resources), the Qt
# DLLs it loads, Qt's Windows platform and style plugins, the MinGW runtime, the toolkit's
# Russian texts, and a qt.conf that tells Qt to find them there:
#     cmake --install build/windows --prefix DIR      (scripts/build-windows does it all)
# The folder also holds the answer sheet to print (answer-sheet.pdf) and the guide
# (guide-ru.html), made on this machine (tools/paper). The installer (NSIS) puts that folder
# under Program Files, shortcuts to the program (with its icon), the sheet and the guide in the
# Start menu, and an uninstaller that takes all of it away again.

set_target_properties(tul PROPERTIES WIN32_EXECUTABLE ON)
set(TUL_ICO ${CMAKE_CURRENT_SOURCE_DIR}/windows/tul.ico)
configure_file(windows/tul.rc.in ${CMAKE_CURRENT_BINARY_DIR}/tul.rc @ONLY)
target_sources(tul PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/tul.rc)

# Qt, as the program loads it.
install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
        DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION ${CMAKE_INSTALL_BINDIR}/platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION ${CMAKE_INSTALL_BINDIR}/styles)
install(FILES windows/qt.conf DESTINATION ${CMAKE_INSTALL_BINDIR})

# The toolkit's own texts in Russian, which scripts/windows-toolkit keeps beside Qt.
get_target_property(qtcore Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(qtbase_ru "${qtcore}/../../translations/qtbase_ru.qm" ABSOLUTE)
if(NOT EXISTS "${qtbase_ru}")
    message(FATAL_ERROR "${qtbase_ru} is missing: run scripts/windows-toolkit")
endif()
install(FILES ${qtbase_ru} DESTINATION ${CMAKE_INSTALL_BINDIR}/translations)

# The MinGW runtime the program and Qt were built against, stripped of its debugging data.
include(${PROJECT_SOURCE_DIR}/cmake/mingw-runtime.cmake)
tul_mingw_runtime(runtime)
set(stripped "")
foreach(dll ${runtime})
    get_filename_component(name "${dll}" NAME)
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/runtime/${name}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/runtime
                       COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${CMAKE_CURRENT_BINARY_DIR}/runtime/${name} ${dll}
                       DEPENDS ${dll} VERBATIM)
    list(APPEND stripped ${CMAKE_CURRENT_BINARY_DIR}/runtime/${name})
endforeach()
add_custom_target(tul_mingw_runtime ALL DEPENDS ${stripped})
install(FILES ${stripped} DESTINATION ${CMAKE_INSTALL_BINDIR})

# The installer and the zip: tul-<version>-win64.exe and tul-<version>-win64.zip.
set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY tul)
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_PACKAGE_NAME "Тест тулографии")
set(CPACK_NSIS_DISPLAY_NAME "Тест тулографии ${PROJECT_VERSION}")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MUI_ICON ${TUL_ICO})
set(CPACK_NSIS_MUI_UNIICON ${TUL_ICO})
set(CPACK_NSIS_INSTALLED_ICON_NAME tul.exe)
set(CPACK_NSIS_URL_INFO_ABOUT "${PROJECT_HOMEPAGE_URL}")
set(CPACK_NSIS_CONTACT "${CPACK_PACKAGE_CONTACT}")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# The Start menu: a folder named as the window is, with the program and the uninstaller. The
# program starts in the user's Documents, where it may create report.txt, rather than in its
# program folder, which only administrators may write to ($OUTDIR is the shortcut's working
# directory; the shell expands the variable when the shortcut is opened).
# Beside it, the answer sheet to print and the guide, each opened by the program the user has
# for its kind of file.
set(CPACK_NSIS_CREATE_ICONS_EXTRA [=[
  Push $OUTDIR
  StrCpy $OUTDIR '%USERPROFILE%\Documents'
  CreateShortCut '$SMPROGRAMS\$STARTMENU_FOLDER\Тест тулографии.lnk' '$INSTDIR\tul.exe' '' '$INSTDIR\tul.exe' 0
  Pop $OUTDIR
  CreateShortCut '$SMPROGRAMS\$STARTMENU_FOLDER\Бланк для печати.lnk' '$INSTDIR\answer-sheet.pdf'
  CreateShortCut '$SMPROGRAMS\$STARTMENU_FOLDER\Руководство.lnk' '$INSTDIR\guide-ru.html']=])
set(CPACK_NSIS_DELETE_ICONS_EXTRA [=[
  Delete '$SMPROGRAMS\$MUI_TEMP\Тест тулографии.lnk'
  Delete '$SMPROGRAMS\$MUI_TEMP\Бланк для печати.lnk'
  Delete '$SMPROGRAMS\$MUI_TEMP\Руководство.lnk']=])
