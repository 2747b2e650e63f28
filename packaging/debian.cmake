# The Debian package: tul_<version>_<architecture>.deb, installed under /usr.
set(CPACK_GENERATOR DEB)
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
