# The project needs JUCE with its patches (scripts/patches, listed in PATCHES of
# scripts/fetch-juce.sh, which applies them to .deps/juce). A tree given with -DVELN_JUCE_DIR is
# checked here: without the LV2 wrapper's patch, for one, the LV2 plug-in would have no control
# ports, and the build would not say so.
#
# Also a script, for the test of this check:
#   cmake -DROOT=<project root> -DMODULES=<JUCE modules folder> -P JucePatches.cmake

# veln_missing_juce_patches(<project root> <JUCE modules folder> <out list>)
# The patches of scripts/fetch-juce.sh that the modules folder lacks: a patch counts as applied
# when it reverses cleanly (a dry run of patch -R) on its file.
function(veln_missing_juce_patches root modules out)
    find_program(VELN_PATCH_PROGRAM patch)

    if(NOT VELN_PATCH_PROGRAM)
        message(FATAL_ERROR "The 'patch' program is missing (Debian package patch); it checks the JUCE tree's patches.")
    endif()

    # One line per patch: "<name> <file in the Debian tree> <sum before> <sum after>".
    file(STRINGS "${root}/scripts/fetch-juce.sh" _entries
        REGEX "^[ \t]*\"[^ \"]+\\.patch [^ \"]+ [0-9a-f]+ [0-9a-f]+\"")

    if(NOT _entries)
        message(FATAL_ERROR "no patches found in PATCHES of ${root}/scripts/fetch-juce.sh")
    endif()

    set(_missing)

    foreach(_entry IN LISTS _entries)
        string(REGEX MATCH "\"([^ \"]+) usr/share/juce/modules/([^ \"]+) " _ "${_entry}")
        set(_name "${CMAKE_MATCH_1}")
        set(_file "${modules}/${CMAKE_MATCH_2}")
        set(_applied FALSE)

        if(EXISTS "${_file}")
            execute_process(
                COMMAND "${VELN_PATCH_PROGRAM}" --dry-run --reverse --force --silent "${_file}" "${root}/scripts/patches/${_name}"
                RESULT_VARIABLE _result OUTPUT_QUIET ERROR_QUIET)

            if(_result EQUAL 0)
                set(_applied TRUE)
            endif()
        endif()

        if(NOT _applied)
            list(APPEND _missing "${_name} (modules/${CMAKE_MATCH_2})")
        endif()
    endforeach()

    set(${out} "${_missing}" PARENT_SCOPE)
endfunction()

# veln_require_juce_patches(<JUCE modules folder>): stops the configure, naming every patch the
# tree lacks and how to apply it.
function(veln_require_juce_patches modules)
    veln_missing_juce_patches("${PROJECT_SOURCE_DIR}" "${modules}" _missing)

    if(_missing)
        list(JOIN _missing "\n  " _list)
        message(FATAL_ERROR "The JUCE tree at ${modules} lacks these patches from scripts/patches:\n  ${_list}\n"
            "Apply each to its file (patch <file> scripts/patches/<name>), or leave VELN_JUCE_DIR unset to use "
            "the patched JUCE that scripts/bootstrap.sh unpacks into .deps/juce.")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(NOT ROOT OR NOT MODULES)
        message(FATAL_ERROR "usage: cmake -DROOT=<project root> -DMODULES=<JUCE modules folder> -P JucePatches.cmake")
    endif()

    set(PROJECT_SOURCE_DIR "${ROOT}")
    veln_require_juce_patches("${MODULES}")
    message(STATUS "the JUCE tree at ${MODULES} has every patch")
endif()
