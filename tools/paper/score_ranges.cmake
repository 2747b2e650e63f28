# Compares the guide's tables that come from the program's keys (the score ranges, the reversed
# items, the key table and the worked example) with what tul_score_ranges prints for each, or
# (MODE=update) writes the computed tables into the guide.
#
#   cmake -DTOOL=tul_score_ranges -DGUIDE=docs/guide-ru.md [-DMODE=update] -P score_ranges.cmake
#
# Each table stands in the guide between
#   <!-- NAME: made by tul_score_ranges from the program's keys; guide_score_ranges checks them -->
# and <!-- NAME: end -->.
file(READ "${GUIDE}" guide)
set(changed FALSE)
set(differences "")
foreach(block "score ranges=ranges" "reversed items=reversed" "key table=keys" "worked example=example")
    string(REPLACE "=" ";" parts "${block}")
    list(GET parts 0 name)
    list(GET parts 1 table)
    execute_process(COMMAND "${TOOL}" ${table} OUTPUT_VARIABLE computed RESULT_VARIABLE result ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${TOOL} ${table} failed: ${errors}")
    endif()
    set(begin_marker "<!-- ${name}: made by tul_score_ranges from the program's keys; guide_score_ranges checks them -->\n")
    set(end_marker "<!-- ${name}: end -->")
    string(FIND "${guide}" "${begin_marker}" begin)
    string(FIND "${guide}" "${end_marker}" end)
    if(begin LESS 0 OR end LESS begin)
        message(FATAL_ERROR "${GUIDE} has no ${name} between the markers\n${begin_marker}${end_marker}")
    endif()
    string(LENGTH "${begin_marker}" length)
    math(EXPR first "${begin} + ${length}")
    math(EXPR count "${end} - ${first}")
    string(SUBSTRING "${guide}" ${first} ${count} written)
    if(written STREQUAL computed)
        message(STATUS "the guide's ${name} are those of the program:\n${computed}")
    elseif(MODE STREQUAL "update")
        string(SUBSTRING "${guide}" 0 ${first} head)
        string(SUBSTRING "${guide}" ${end} -1 tail)
        set(guide "${head}${computed}${tail}")
        set(changed TRUE)
        message(STATUS "wrote the ${name} into ${GUIDE}")
    else()
        string(APPEND differences "the guide's ${name} differ from the program's:\nin ${GUIDE}:\n${written}\n"
                                  "from the program:\n${computed}\n")
    endif()
endforeach()
if(changed)
    file(WRITE "${GUIDE}" "${guide}")
endif()
if(differences)
    message(FATAL_ERROR "${differences}(cmake --build --preset default --target guide-ranges writes them)")
endif()
