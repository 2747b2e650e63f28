# Compares the guide's table of score ranges with what tul_score_ranges computes from the keys,
# or (MODE=update) writes the computed table into the guide.
#
#   cmake -DTOOL=tul_score_ranges -DGUIDE=docs/guide-ru.md [-DMODE=update] -P score_ranges.cmake
execute_process(COMMAND "${TOOL}" OUTPUT_VARIABLE computed RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TOOL} failed")
endif()
file(READ "${GUIDE}" guide)
set(begin_marker "<!-- score ranges: made by tul_score_ranges from the program's keys; guide_score_ranges checks them -->\n")
set(end_marker "<!-- score ranges: end -->")
string(FIND "${guide}" "${begin_marker}" begin)
string(FIND "${guide}" "${end_marker}" end)
if(begin LESS 0 OR end LESS begin)
    message(FATAL_ERROR "${GUIDE} has no table between the markers\n${begin_marker}${end_marker}")
endif()
string(LENGTH "${begin_marker}" length)
math(EXPR first "${begin} + ${length}")
math(EXPR count "${end} - ${first}")
string(SUBSTRING "${guide}" ${first} ${count} written)
if(written STREQUAL computed)
    message(STATUS "the guide's score ranges are those of the keys:\n${computed}")
elseif(MODE STREQUAL "update")
    string(SUBSTRING "${guide}" 0 ${first} head)
    string(SUBSTRING "${guide}" ${end} -1 tail)
    file(WRITE "${GUIDE}" "${head}${computed}${tail}")
    message(STATUS "wrote the score ranges into ${GUIDE}")
else()
    message(FATAL_ERROR "the guide's score ranges differ from those of the keys "
                        "(cmake --build --preset default --target guide-ranges writes them):\n"
                        "in ${GUIDE}:\n${written}\nfrom the keys:\n${computed}")
endif()
