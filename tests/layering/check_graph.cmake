# cmake -DGRAPH=<build>/layers/graph.txt -DDOC=<DEVELOPERS.md> -P check_graph.cmake
# Every line of the build's library graph must stand in the document, indented by four spaces,
# and the document must show no other library line (but those of libraries this configuration
# does not build).
cmake_minimum_required(VERSION 3.22)

file(STRINGS "${GRAPH}" _graph REGEX "^[^#]")
file(STRINGS "${GRAPH}" _absent REGEX "^# not built: ")
list(TRANSFORM _absent REPLACE "^# not built: " "")
file(STRINGS "${DOC}" _doc REGEX "^    [A-Za-z_]+ \\([a-z/]+\\) +-> ")

if(NOT _graph)
    message(FATAL_ERROR "${GRAPH} is empty")
endif()

set(_faults)

foreach(_line IN LISTS _graph)
    if(NOT "    ${_line}" IN_LIST _doc)
        list(APPEND _faults "missing from the document: ${_line}")
    endif()
endforeach()

foreach(_line IN LISTS _doc)
    string(SUBSTRING "${_line}" 4 -1 _shown)
    string(REGEX MATCH "^[A-Za-z_]+" _library "${_shown}")

    if(NOT _shown IN_LIST _graph AND NOT _library IN_LIST _absent)
        list(APPEND _faults "not in the build: ${_shown}")
    endif()
endforeach()

if(_faults)
    list(JOIN _faults "\n  " _report)
    message(FATAL_ERROR "DEVELOPERS.md's library graph differs from the build's (${GRAPH}):\n  ${_report}")
endif()

list(LENGTH _graph _count)
message(STATUS "DEVELOPERS.md shows the build's ${_count} libraries and their links")
