# Makes the guide's HTML page from its Markdown, one file that opens by double click anywhere:
# GitHub's Markdown (cmark-gfm, with its tables), the screenshots put inside the page, and a
# short style sheet for screen and print.
#
#   cmake -DCMARK=cmark-gfm -DSOURCE=docs/guide-ru.md -DOUTPUT=guide-ru.html -P guide.cmake
foreach(var CMARK SOURCE OUTPUT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "guide.cmake needs -D${var}=...")
    endif()
endforeach()
get_filename_component(base "${SOURCE}" DIRECTORY)

execute_process(COMMAND "${CMARK}" --extension table --to html "${SOURCE}"
                OUTPUT_VARIABLE body RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${CMARK} failed on ${SOURCE}: ${errors}")
endif()

# Each picture, src="screenshots/NAME.png", becomes a data: URL of the file's bytes.
string(REGEX MATCHALL "src=\"[^\"]+\\.png\"" pictures "${body}")
list(REMOVE_DUPLICATES pictures)
foreach(picture ${pictures})
    string(REGEX REPLACE "^src=\"(.*)\"$" "\\1" path "${picture}")
    if(NOT EXISTS "${base}/${path}")
        message(FATAL_ERROR "${SOURCE} shows ${path}, which is not in ${base}")
    endif()
    execute_process(COMMAND base64 -w 0 "${base}/${path}" OUTPUT_VARIABLE data RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "base64 failed on ${base}/${path}")
    endif()
    string(REPLACE "${picture}" "src=\"data:image/png;base64,${data}\"" body "${body}")
endforeach()

# The first heading is the page's title.
string(REGEX MATCH "<h1>([^<]*)</h1>" heading "${body}")
set(title "${CMAKE_MATCH_1}")

file(WRITE "${OUTPUT}.part" "<!DOCTYPE html>
<html lang=\"ru\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>${title}</title>
<style>
body { font-family: \"Segoe UI\", \"Liberation Sans\", \"DejaVu Sans\", Arial, sans-serif; font-size: 16px;
       line-height: 1.5; color: #222; max-width: 46em; margin: 2em auto; padding: 0 1em; }
h1 { font-size: 1.7em; border-bottom: 2px solid #222; padding-bottom: 0.2em; }
h2 { font-size: 1.3em; margin-top: 1.8em; border-bottom: 1px solid #bbb; }
h3 { font-size: 1.1em; margin-top: 1.4em; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #999; padding: 0.3em 0.6em; vertical-align: top; text-align: left; }
th { background: #e6e6e6; }
img { display: block; margin: 0.8em 0; border: 1px solid #ccc; max-width: 100%; }
code, pre { font-family: \"Liberation Mono\", \"DejaVu Sans Mono\", Consolas, monospace; font-size: 0.92em; }
pre { background: #f4f4f4; padding: 0.6em 1em; overflow-x: auto; }
@media print { body { max-width: none; margin: 0; font-size: 11pt; } img, table { break-inside: avoid; } }
</style>
</head>
<body>
${body}</body>
</html>
")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
