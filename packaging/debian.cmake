# The Debian package: tul_<version>-<revision>_<architecture>.deb, installed under /usr.
set(CPACK_GENERATOR DEB)
# The package's own revision: the first package of a version is 1. debian/changelog names the
# same version and revision at its top (the package test compares them).
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
tul gives and scores a Russian-language questionnaire of twenty items on how
meaningful, purposeful and self-directed a person finds their own life. Each
item is a pair of opposite statements with a seven-point scale between them.

A respondent answers on screen, or an operator keys in filled-in paper answer
sheets. The program shows a total score and five subscale scores; nothing is
saved, printed or sent anywhere.]])

# The libraries the program links, as dpkg-shlibdeps finds them in the binary; then what it
# needs at run time without linking it: the faces its fonts are mapped to (Arial- and
# Times-metric Liberation, DejaVu behind them) and the toolkit's own Russian texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core, qt6-translations-l10n")

set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# What Debian asks of every package besides the program: the copyright file in the
# machine-readable format, the package's changelog and the manual pages, each compressed as
# Debian compresses them (gzip -9n: no name, no time). The answer sheet and the guide go to the
# same folder (tools/paper).
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The guide and the sheet registered with the system's documentation index (doc-base).
install(FILES debian/tul-guide-ru.doc-base DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base RENAME tul-guide-ru)
install(FILES debian/tul-answer-sheet.doc-base DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base RENAME tul-answer-sheet)
# The one tag of Debian's checker that does not apply to this package, with the reason.
install(FILES debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tul)
function(tul_gzip source output)
    add_custom_command(OUTPUT ${output}
                       COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${source} ${output}
                       DEPENDS ${source} VERBATIM)
endfunction()
set(gzipped ${CMAKE_CURRENT_BINARY_DIR}/gz)
file(MAKE_DIRECTORY ${gzipped}/ru)
configure_file(man/tul.1.in ${CMAKE_CURRENT_BINARY_DIR}/man/tul.1 @ONLY)
configure_file(man/tul.ru.1.in ${CMAKE_CURRENT_BINARY_DIR}/man/ru/tul.1 @ONLY)
tul_gzip(${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog ${gzipped}/changelog.Debian.gz)
tul_gzip(${CMAKE_CURRENT_BINARY_DIR}/man/tul.1 ${gzipped}/tul.1.gz)
tul_gzip(${CMAKE_CURRENT_BINARY_DIR}/man/ru/tul.1 ${gzipped}/ru/tul.1.gz)
add_custom_target(tul_debian_files ALL
                  DEPENDS ${gzipped}/changelog.Debian.gz ${gzipped}/tul.1.gz ${gzipped}/ru/tul.1.gz)
install(FILES ${gzipped}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${gzipped}/tul.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${gzipped}/ru/tul.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1)

# The stripped binary keeps no .comment section (the compiler's version), as Debian's own
# packages are stripped. CPack strips the binary while it installs it; this runs after.
install(CODE [[
    execute_process(COMMAND objcopy --remove-section=.comment "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/tul"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "objcopy could not take the .comment section out of bin/tul")
    endif()
]])
