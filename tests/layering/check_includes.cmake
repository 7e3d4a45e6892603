# cmake -DROOT=<project root> -P check_includes.cmake
# Reads every include line of the program's folders and reports each one that its layer may not
# use. The layers, from the bottom:
#   engine     engine/                                   JUCE core, audio basics and dsp only
#   processor  processor/, presets/UserPresetFiles.*, FileMoves.* + engine
#   kit        voq/                                      JUCE; the kit's typefaces; processor/SafeFiles.h
#   editor     editor/, presets/PresetBox.*, PresetMenu.*, PresetDialogs.* + processor, kit, the product's resources
#   app        app/                                      + editor
# Project headers are named from the project root ("engine/GainLaw.h"); a path with ".." would
# step around that and is refused everywhere.

if(NOT ROOT)
    message(FATAL_ERROR "usage: cmake -DROOT=<project root> -P check_includes.cmake")
endif()

set(_engine_own "engine/")
set(_processor_own "processor/;presets/UserPresetFiles.h;presets/FileMoves.h")
set(_kit_own "voq/;VoqResources.h")
set(_editor_own "editor/;presets/PresetBox.h;presets/PresetMenu.h;presets/PresetDialogs.h;VelnResources.h")
set(_app_own "app/")

set(_engine_may "${_engine_own}")
set(_processor_may "${_processor_own};${_engine_may}")
set(_kit_may "${_kit_own};processor/SafeFiles.h")
set(_editor_may "${_editor_own};${_processor_may};${_kit_may}")
set(_app_may "${_app_own};${_editor_may}")

# The layer a file belongs to.
function(layer_of file out)
    if(file MATCHES "^engine/")
        set(${out} engine PARENT_SCOPE)
    elseif(file MATCHES "^processor/" OR file MATCHES "^presets/(UserPresetFiles|FileMoves)\\.")
        set(${out} processor PARENT_SCOPE)
    elseif(file MATCHES "^voq/")
        set(${out} kit PARENT_SCOPE)
    elseif(file MATCHES "^editor/" OR file MATCHES "^presets/")
        set(${out} editor PARENT_SCOPE)
    else()
        set(${out} app PARENT_SCOPE)
    endif()
endfunction()

# True when the included name is a project header or a generated resource header.
function(is_project_header name out)
    if(name MATCHES "^(engine|processor|presets|voq|editor|app|resources|tests|tools|bench)/"
       OR name MATCHES "^(Voq|Veln)Resources\\.h$")
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

file(GLOB _files RELATIVE "${ROOT}"
    "${ROOT}/engine/*.h" "${ROOT}/engine/*.cpp"
    "${ROOT}/processor/*.h" "${ROOT}/processor/*.cpp"
    "${ROOT}/presets/*.h" "${ROOT}/presets/*.cpp"
    "${ROOT}/voq/*.h" "${ROOT}/voq/*.cpp"
    "${ROOT}/editor/*.h" "${ROOT}/editor/*.cpp"
    "${ROOT}/app/*.h" "${ROOT}/app/*.cpp")

set(_faults "")
set(_checked 0)

foreach(_file IN LISTS _files)
    layer_of("${_file}" _layer)
    set(_allowed "${_${_layer}_may}")
    file(STRINGS "${ROOT}/${_file}" _lines REGEX "^[ \t]*#[ \t]*include")

    foreach(_line IN LISTS _lines)
        if(NOT _line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
            list(APPEND _faults "${_file}: an include this check cannot read: ${_line}")
            continue()
        endif()

        set(_name "${CMAKE_MATCH_1}")
        math(EXPR _checked "${_checked} + 1")

        if(_name MATCHES "(^|/)\\.\\.(/|$)")
            list(APPEND _faults "${_file}: \"${_name}\" steps out with '..'; name headers from the project root")
            continue()
        endif()

        is_project_header("${_name}" _ours)

        if(_ours)
            set(_ok FALSE)

            foreach(_prefix IN LISTS _allowed)
                string(LENGTH "${_prefix}" _length)
                string(SUBSTRING "${_name}" 0 ${_length} _start)

                if(_start STREQUAL _prefix)
                    set(_ok TRUE)
                    break()
                endif()
            endforeach()

            if(NOT _ok)
                list(APPEND _faults "${_file} (${_layer}): includes \"${_name}\", which its layer may not use")
            endif()
        elseif(_layer STREQUAL "engine" AND _name MATCHES "^juce_"
               AND NOT _name MATCHES "^(juce_core|juce_audio_basics|juce_dsp)/")
            list(APPEND _faults "${_file} (engine): includes <${_name}>; the engine uses JUCE core, audio basics and dsp only")
        elseif(NOT _layer STREQUAL "app" AND _name MATCHES "^juce_audio_plugin_client/")
            list(APPEND _faults "${_file} (${_layer}): includes <${_name}>; only the application uses the plug-in client")
        endif()
    endforeach()
endforeach()

list(LENGTH _files _count)

if(_count EQUAL 0 OR _checked EQUAL 0)
    message(FATAL_ERROR "no include lines found under ${ROOT}")
endif()

if(_faults)
    list(JOIN _faults "\n  " _report)
    message(FATAL_ERROR "includes against the layers:\n  ${_report}")
endif()

message(STATUS "${_checked} includes in ${_count} files follow the layers")
