# Brings in JUCE 8 without JUCEConfig.cmake (which hard-codes /usr and imports prebuilt helpers
# that need a newer glibc) and compiles the modules the program uses exactly once: the modules
# both sets below configure alike into veln_juce_shared, the rest into the static library that
# the application, tests, tools and benchmarks all link through veln_juce, and the plug-ins'
# second, smaller set (see veln_juce_plugin below).
#
# Default: the Debian 13 juce-modules-source tree that scripts/fetch-juce.sh unpacks into
# .deps/juce. With -DVELN_JUCE_DIR=/path/to/JUCE an upstream JUCE 8 checkout is used instead; it
# must carry the patches of scripts/patches (cmake/JucePatches.cmake refuses it otherwise).

set(VELN_JUCE_DIR "" CACHE PATH "An upstream JUCE 8 checkout to build against instead of .deps/juce")

if(VELN_JUCE_DIR)
    set(_veln_juce_modules "${VELN_JUCE_DIR}/modules")
    set(_veln_juce_cmake "${VELN_JUCE_DIR}/extras/Build/CMake")
else()
    set(_veln_juce_modules "${PROJECT_SOURCE_DIR}/.deps/juce/usr/share/juce/modules")
    set(_veln_juce_cmake "${PROJECT_SOURCE_DIR}/.deps/juce/usr/lib/x86_64-linux-gnu/cmake/JUCE-8.0.6")
endif()

if(NOT EXISTS "${_veln_juce_modules}/juce_core/juce_core.h" OR NOT EXISTS "${_veln_juce_cmake}/JUCEUtils.cmake")
    message(FATAL_ERROR "JUCE 8 not found (looked in ${_veln_juce_modules} and ${_veln_juce_cmake}). "
        "Run scripts/bootstrap.sh, or pass -DVELN_JUCE_DIR=<an upstream JUCE 8 checkout>.")
endif()

# The patched .deps/juce is checked by scripts/fetch-juce.sh; a tree of one's own must carry the
# same patches.
if(VELN_JUCE_DIR)
    include("${CMAKE_CURRENT_LIST_DIR}/JucePatches.cmake")
    veln_require_juce_patches("${_veln_juce_modules}")
endif()

# juceaide is only needed for JuceHeader, binary data and Apple/Windows bundle steps, none of
# which this Linux build uses. The imported target satisfies JUCEUtils.cmake's checks.
if(NOT TARGET juce::juceaide)
    add_executable(juce::juceaide IMPORTED)
    set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "${CMAKE_BINARY_DIR}/juceaide-unavailable")
endif()

set(JUCE_MODULES_DIR "${_veln_juce_modules}" CACHE INTERNAL "The path to JUCE modules")
include("${_veln_juce_cmake}/JUCEModuleSupport.cmake")
include("${_veln_juce_cmake}/JUCEUtils.cmake")

set(VELN_JUCE_MODULE_NAMES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors juce_audio_utils
    juce_dsp juce_audio_plugin_client)
foreach(_m IN LISTS VELN_JUCE_MODULE_NAMES)
    juce_add_module("${_veln_juce_modules}/${_m}" ALIAS_NAMESPACE juce)
endforeach()

# A module's sources are compiled only into the JUCE library that names the module in its
# VELN_JUCE_COMPILES property; any other target linking the module gets its headers and
# settings alone.
foreach(_m IN LISTS VELN_JUCE_MODULE_NAMES)
    get_target_property(_sources ${_m} INTERFACE_SOURCES)
    if(_sources)
        set_property(TARGET ${_m} PROPERTY INTERFACE_SOURCES
            "$<$<IN_LIST:${_m},$<TARGET_PROPERTY:VELN_JUCE_COMPILES>>:${_sources}>")
    endif()
endforeach()

# The plug-in client module would drag every module's sources into each plug-in target through
# its declared dependencies; they come precompiled from veln_juce instead.
set_property(TARGET juce_audio_plugin_client PROPERTY INTERFACE_LINK_LIBRARIES "")

find_package(PkgConfig REQUIRED)
pkg_check_modules(VELN_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
pkg_check_modules(VELN_IMAGE REQUIRED IMPORTED_TARGET libpng libjpeg zlib)
find_library(VELN_FFTW3F_STATIC NAMES libfftw3f.a fftw3f REQUIRED)
find_path(VELN_FFTW3_INCLUDE fftw3.h REQUIRED)

# veln_add_juce_library(<name> MODULES <module...> COMPILE <module...> [DEFINITIONS <def...>]
#                       [LINK <lib...>] [OBJECTS_ONLY])
# A static library of JUCE modules with the settings every build of them here shares, configured
# for the modules of MODULES and compiling those of COMPILE. What the modules' interface targets
# give the library itself (module headers, JUCE_MODULE_AVAILABLE_*, the global settings flags) is
# re-exported, so whatever links it sees exactly the configuration the modules were compiled with;
# with OBJECTS_ONLY nothing is, and the library only adds its objects to a link.
function(veln_add_juce_library name)
    cmake_parse_arguments(ARG "OBJECTS_ONLY" "" "MODULES;COMPILE;DEFINITIONS;LINK" ${ARGN})
    list(TRANSFORM ARG_MODULES PREPEND "juce::")
    add_library(${name} STATIC)
    set_property(TARGET ${name} PROPERTY VELN_JUCE_COMPILES ${ARG_COMPILE})
    set(_usage PUBLIC)
    if(ARG_OBJECTS_ONLY)
        set(_usage PRIVATE)
    endif()
    target_link_libraries(${name}
        PRIVATE ${ARG_MODULES}
        ${_usage} ${ARG_LINK} juce::juce_recommended_config_flags)
    target_compile_definitions(${name} ${_usage}
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        ${ARG_DEFINITIONS})
    if(NOT ARG_OBJECTS_ONLY)
        target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
        target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    endif()
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

# The plug-ins' set: the modules a plug-in uses, without the audio devices and utilities, and
# juce_audio_formats (which juce_dsp depends on) without its codecs, so a bundle needs no
# sound-card or audio-file library.
set(_veln_plugin_set
    MODULES
        juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
        juce_audio_basics juce_audio_formats juce_audio_processors juce_dsp
    DEFINITIONS
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_DSP_USE_STATIC_FFTW=1
        JUCE_VST3_CAN_REPLACE_VST2=0
    LINK
        PkgConfig::VELN_IMAGE "${VELN_FFTW3F_STATIC}")

# The modules whose sources read none of the settings in which the two sets differ (the codecs,
# ALSA and JACK, the plug-in hosts, the devices and utilities modules being there): they compile
# to the same objects in either set, so they are compiled once, here, and both sets link them.
# Whatever links a set gets them at the final link only: their settings are the set's own.
# (juce_dsp also compiles alike but calls juce_audio_formats, so each set has its own.)
veln_add_juce_library(veln_juce_shared ${_veln_plugin_set}
    COMPILE
        juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
        juce_audio_basics
    OBJECTS_ONLY)
target_include_directories(veln_juce_shared PRIVATE "${VELN_FFTW3_INCLUDE}")

veln_add_juce_library(veln_juce_app
    MODULES
        juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
        juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors
        juce_audio_utils juce_dsp
    COMPILE
        juce_audio_devices juce_audio_formats juce_audio_processors juce_audio_utils juce_dsp
    DEFINITIONS
        JUCE_ALSA=1
        JUCE_JACK=1
        JUCE_JACK_CLIENT_NAME="VOQ-VELN"
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_DSP_USE_STATIC_FFTW=1
        JUCE_VST3_CAN_REPLACE_VST2=0
    LINK
        "$<LINK_ONLY:veln_juce_shared>" PkgConfig::VELN_CODECS PkgConfig::VELN_IMAGE "${VELN_FFTW3F_STATIC}")
target_include_directories(veln_juce_app PUBLIC "${VELN_FFTW3_INCLUDE}")
# The validation host (tools/validator) links the application's set too, so it has JUCE's VST3
# and LV2 hosts compiled in and JUCE is compiled no third time. They are options, not definitions,
# so they stay out of what veln_juce hands on: the layers do not use them, and a plug-in wrapper
# that saw them would expect the VST3 SDK compiled into its own set. The validator adds the same.
# The sanitizer builds, which build no validation host, leave the hosts out (VELN_JUCE_HOSTING=OFF).
option(VELN_JUCE_HOSTING "Compile JUCE's VST3 and LV2 plug-in hosts into the application's set (for veln-validate)" ON)
set(VELN_JUCE_HOSTING_FLAGS)
if(VELN_JUCE_HOSTING)
    set(VELN_JUCE_HOSTING_FLAGS -DJUCE_PLUGINHOST_VST3=1 -DJUCE_PLUGINHOST_LV2=1)
endif()
# The VST3 SDK that the VST3 host compiles uses four-character codes.
target_compile_options(veln_juce_app PRIVATE ${VELN_JUCE_HOSTING_FLAGS} -Wno-multichar)

# Everything the two sets share is configured identically and the modules that differ are used
# by no code outside them, so the layers compiled once against veln_juce's headers link into
# either set.
veln_add_juce_library(veln_juce_plugin ${_veln_plugin_set}
    COMPILE juce_audio_formats juce_audio_processors juce_dsp)
target_link_libraries(veln_juce_plugin PUBLIC "$<LINK_ONLY:veln_juce_shared>")
target_include_directories(veln_juce_plugin PUBLIC "${VELN_FFTW3_INCLUDE}")

# What everything links: veln_juce_app's headers and settings, and at the final link the
# application's set, or the plug-ins' set for a target whose VELN_JUCE_SET property is "plugin".
add_library(veln_juce INTERFACE)
target_compile_definitions(veln_juce INTERFACE $<TARGET_PROPERTY:veln_juce_app,INTERFACE_COMPILE_DEFINITIONS>)
target_include_directories(veln_juce INTERFACE $<TARGET_PROPERTY:veln_juce_app,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(veln_juce INTERFACE
    juce::juce_recommended_config_flags
    "$<LINK_ONLY:$<IF:$<STREQUAL:$<TARGET_PROPERTY:VELN_JUCE_SET>,plugin>,veln_juce_plugin,veln_juce_app>>")
