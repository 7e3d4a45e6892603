# The program is built as a stack of static libraries, one per layer, each linking only the
# layers below it:
#
#   veln_engine <- veln_processor <- veln_voq (the kit) <- veln_editor <- VOQVELN (app/)
#
# A layer's headers are not reached through the source tree but through a view of it in the build
# tree, build/layers/<library>/, that holds links to that library's own headers only, under their
# usual paths ("engine/GainLaw.h"). A library sees its own view and the views of what it links,
# so a header included against the direction is simply not found and the build stops there; a
# call against the direction would fail to link as well. tests/layering checks the same rule on
# the include lines and that the build refuses a reversed include.

set(VELN_LAYER_VIEWS "${CMAKE_BINARY_DIR}/layers")

# veln_add_layer(<name> LINK <libraries...>)
# A static library of the program's own code, with hidden symbols and the project's warnings.
function(veln_add_layer name)
    cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
    add_library(${name} STATIC)
    target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE veln_warnings)
    veln_hide_symbols(${name})
endfunction()

function(veln_hide_symbols name)
    set_target_properties(${name} PROPERTIES
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN TRUE)
endfunction()

# veln_layer_sources(<target> <file...>)
# Adds files, given relative to the project root, to a library: sources are compiled into it,
# headers become visible through its view. A folder may feed more than one library.
function(veln_layer_sources target)
    set(view "${VELN_LAYER_VIEWS}/${target}")
    get_property(_has_view TARGET ${target} PROPERTY VELN_LAYER_VIEW SET)

    if(NOT _has_view)
        # Rebuilt at every configure, so a header that moved to another library leaves no link behind.
        file(REMOVE_RECURSE "${view}")
        file(MAKE_DIRECTORY "${view}")
        set_property(TARGET ${target} PROPERTY VELN_LAYER_VIEW "${view}")
        get_target_property(_type ${target} TYPE)

        if(_type STREQUAL "INTERFACE_LIBRARY")
            target_include_directories(${target} INTERFACE "${view}")
        else()
            target_include_directories(${target} PUBLIC "${view}")
        endif()
    endif()

    foreach(_file IN LISTS ARGN)
        set(_path "${PROJECT_SOURCE_DIR}/${_file}")

        if(NOT EXISTS "${_path}")
            message(FATAL_ERROR "veln_layer_sources(${target}): ${_file} does not exist")
        endif()

        if(_file MATCHES "\\.h$")
            get_filename_component(_dir "${view}/${_file}" DIRECTORY)
            file(MAKE_DIRECTORY "${_dir}")
            file(CREATE_LINK "${_path}" "${view}/${_file}" SYMBOLIC)
        else()
            target_sources(${target} PRIVATE "${_path}")
        endif()
    endforeach()
endfunction()

# veln_layer_folder(<target> <folder> [EXCEPT <file names...>])
# Every .h and .cpp directly in <folder> (relative to the project root), except the named ones.
function(veln_layer_folder target folder)
    cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
    file(GLOB _files CONFIGURE_DEPENDS RELATIVE "${PROJECT_SOURCE_DIR}"
        "${PROJECT_SOURCE_DIR}/${folder}/*.h" "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
    set(_kept)

    foreach(_file IN LISTS _files)
        get_filename_component(_name "${_file}" NAME)

        if(NOT _name IN_LIST ARG_EXCEPT)
            list(APPEND _kept "${_file}")
        endif()
    endforeach()

    veln_layer_sources(${target} ${_kept})
endfunction()

# veln_write_library_graph(<file> <library> <folder> [<library> <folder>...])
# Writes each library's direct links to the other listed libraries, one line each, top down in
# the order given: "<library> (<folder>)  -> <links>", and "# not built: <library>" for one this
# configuration leaves out. DEVELOPERS.md shows these lines, and
# tests/layering checks that it shows the build's.
function(veln_write_library_graph file)
    set(_pairs ${ARGN})
    set(_libraries)
    list(LENGTH _pairs _count)
    math(EXPR _last "${_count} - 1")

    foreach(_i RANGE 0 ${_last} 2)
        list(GET _pairs ${_i} _library)
        list(APPEND _libraries ${_library})
    endforeach()

    set(_text "")

    foreach(_i RANGE 0 ${_last} 2)
        math(EXPR _j "${_i} + 1")
        list(GET _pairs ${_i} _library)
        list(GET _pairs ${_j} _folder)

        if(NOT TARGET ${_library})
            string(APPEND _text "# not built: ${_library}\n")
            continue()
        endif()

        get_target_property(_type ${_library} TYPE)

        if(_type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(_links ${_library} INTERFACE_LINK_LIBRARIES)
        else()
            get_target_property(_links ${_library} LINK_LIBRARIES)
        endif()

        set(_ours)

        foreach(_other IN LISTS _libraries)
            if(_links AND _other IN_LIST _links AND TARGET ${_other})
                list(APPEND _ours ${_other})
            endif()
        endforeach()

        if(NOT _ours)
            set(_ours "(JUCE or nothing)")
        endif()

        list(JOIN _ours ", " _ours)
        set(_head "${_library} (${_folder})")
        string(LENGTH "${_head}" _length)

        while(_length LESS 40)
            string(APPEND _head " ")
            math(EXPR _length "${_length} + 1")
        endwhile()

        string(APPEND _text "${_head}-> ${_ours}\n")
    endforeach()

    file(WRITE "${file}" "${_text}")
endfunction()
