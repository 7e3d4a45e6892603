# `cmake --install <build> [--prefix <p>]` lays the program out for a Linux desktop:
#   <p>/bin/voq-veln                        the application
#   <p>/bin/veln-render                     the command-line renderer
#   <p>/lib/vst3/VOQ-VELN.vst3              the VST3 bundle
#   <p>/lib/lv2/VOQ-VELN.lv2                the LV2 bundle
#   <p>/lib/lv2/VOQ-VELN-Mic.lv2            the microphone plug-ins (control ports only)
#   <p>/bin/voq-veln-mic                    switches the system microphone and speakers on and off
#   <p>/share/voq-veln/mic/                 its tables (parameters, presets)
#   <p>/share/voq-veln/pipewire/voq-veln-mic.conf  the plug-in's PipeWire drop-in (reference)
#   <p>/share/applications/voq-veln.desktop the menu entry, starting <p>/bin/voq-veln
#   <p>/share/icons/hicolor/NxN/apps/voq-veln.png
#   <p>/share/doc/voq-veln/LICENSE          the program's licence (AGPLv3)
#   <p>/share/doc/voq-veln/OFL.txt          the licence of the embedded Poppins typefaces
#   <p>/share/doc/voq-veln/THIRD-PARTY      what else the binaries contain (FFTW, parts of JUCE)
#   <p>/share/metainfo/com.kestram.voq_veln.metainfo.xml  the AppStream entry software centres show
# The prefix defaults to ~/.local, the user's own tree: no root needed, and the desktop finds
# the menu entry and icons there.

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
    set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Install prefix" FORCE)
endif()

set(VELN_INSTALL_VST3_DIR "lib/vst3" CACHE STRING "Where the VST3 bundle goes (relative to the prefix, or absolute)")
set(VELN_INSTALL_LV2_DIR "lib/lv2" CACHE STRING "Where the LV2 bundle goes (relative to the prefix, or absolute)")

install(PROGRAMS "$<TARGET_FILE:VOQVELN_Standalone>" DESTINATION bin RENAME voq-veln COMPONENT application)

if(TARGET veln-render)
    install(TARGETS veln-render RUNTIME DESTINATION bin COMPONENT application)
endif()

foreach(_format VST3 LV2)
    if(TARGET VOQVELN_${_format})
        get_target_property(_bundle VOQVELN_${_format} JUCE_PLUGIN_ARTEFACT_FILE)
        install(DIRECTORY "${_bundle}" DESTINATION "${VELN_INSTALL_${_format}_DIR}"
            USE_SOURCE_PERMISSIONS COMPONENT plugins)
    endif()
endforeach()

# Square icons made from the maker's logo at build time by a small tool of our own, so no
# image converter is needed.
set(VELN_ICON_SIZES 16 22 24 32 48 64 128)
set(_logo "${PROJECT_SOURCE_DIR}/resources/logo.png")
add_executable(veln-icons "${PROJECT_SOURCE_DIR}/app/desktop/MakeIcons.cpp")
target_link_libraries(veln-icons PRIVATE veln_juce veln_warnings)
# It shares app/WindowIcon.h with the application.
target_include_directories(veln-icons PRIVATE "${PROJECT_SOURCE_DIR}")

set(_icons_dir "${CMAKE_BINARY_DIR}/icons/hicolor")
set(_icons)
foreach(_size IN LISTS VELN_ICON_SIZES)
    list(APPEND _icons "${_icons_dir}/${_size}x${_size}/apps/voq-veln.png")
endforeach()
add_custom_command(OUTPUT ${_icons}
    COMMAND veln-icons "${_logo}" "${_icons_dir}" ${VELN_ICON_SIZES}
    DEPENDS veln-icons "${_logo}"
    COMMENT "Making the desktop icons from the logo"
    VERBATIM)
add_custom_target(veln_desktop_icons ALL DEPENDS ${_icons})
install(DIRECTORY "${_icons_dir}" DESTINATION share/icons COMPONENT application)

# The licences: the program's own, and the Open Font License that the embedded typefaces ask to
# travel with the program.
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${VELN_FONTS_DIR}/OFL.txt" "${PROJECT_SOURCE_DIR}/THIRD-PARTY"
    DESTINATION share/doc/voq-veln COMPONENT application)

# The AppStream entry: the release is this version, dated where it is set.
set(VELN_RELEASE_DATE "2027-01-04")
configure_file("${PROJECT_SOURCE_DIR}/app/desktop/voq-veln.metainfo.xml.in"
    "${CMAKE_BINARY_DIR}/com.kestram.voq_veln.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/com.kestram.voq_veln.metainfo.xml" DESTINATION share/metainfo COMPONENT application)

# The desktop entry names the installed application by its absolute path, so it starts even
# when <prefix>/bin is not on the desktop session's PATH. Written at install time, when the
# prefix is known.
install(CODE "
    set(_exec \"\${CMAKE_INSTALL_PREFIX}/bin/voq-veln\")
    if(_exec MATCHES \"[^-A-Za-z0-9_./+,:@]\")
        foreach(_c \"\\\\\\\\\" \"\\\"\" \"`\" \"$\")
            string(REPLACE \"\${_c}\" \"\\\\\\\\\${_c}\" _exec \"\${_exec}\")
        endforeach()
        set(_exec \"\\\"\${_exec}\\\"\")
    endif()
    string(REPLACE \"%\" \"%%\" VELN_DESKTOP_EXEC \"\${_exec}\")
    configure_file(\"${PROJECT_SOURCE_DIR}/app/desktop/voq-veln.desktop.in\"
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/voq-veln.desktop\" @ONLY)
    message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/voq-veln.desktop\")
" COMPONENT application)

# The microphone plug-ins' bundle beside the others, the voq-veln-mic tool that runs them (it
# finds the bundle and its tables relative to its own folder, so the tree works from any
# prefix), and the plug-in's PipeWire drop-in for those who load it into their daemon.
if(TARGET veln_mic_lv2)
    install(DIRECTORY "${VELN_MIC_BUNDLE}" DESTINATION "${VELN_INSTALL_LV2_DIR}"
        USE_SOURCE_PERMISSIONS COMPONENT plugins)
    install(FILES "${VELN_MIC_PIPEWIRE_CONF}" DESTINATION share/voq-veln/pipewire COMPONENT plugins)

    set(VELN_VERSION "${PROJECT_VERSION}")
    set(VELN_MIC_LV2_DIR "${VELN_INSTALL_LV2_DIR}")
    set(VELN_MIC_DATA_DIR "share/voq-veln/mic")
    configure_file("${PROJECT_SOURCE_DIR}/mic/tool/voq-veln-mic.in" "${CMAKE_BINARY_DIR}/bin/voq-veln-mic"
        @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    install(PROGRAMS "${CMAKE_BINARY_DIR}/bin/voq-veln-mic" DESTINATION bin COMPONENT plugins)
    install(FILES "${VELN_MIC_TABLES_DIR}/parameters" "${VELN_MIC_TABLES_DIR}/presets"
        DESTINATION share/voq-veln/mic COMPONENT plugins)
endif()

# The installed binaries carry no symbol tables (a plug-in's only names are its entry points,
# which stay in the dynamic table): every ELF file of the programs and of the bundles, the
# microphone's too. Last, once everything is in place. A Release build has no debug info to
# keep; a build that wants its symbols installed sets VELN_INSTALL_STRIP=OFF.
option(VELN_INSTALL_STRIP "Strip the installed application, renderer and plug-in binaries" ON)
if(VELN_INSTALL_STRIP AND CMAKE_STRIP)
    foreach(_component application plugins)
        if(_component STREQUAL "application")
            set(_dirs "bin")
        else()
            set(_dirs "${VELN_INSTALL_VST3_DIR}/VOQ-VELN.vst3" "${VELN_INSTALL_LV2_DIR}/VOQ-VELN.lv2"
                      "${VELN_INSTALL_LV2_DIR}/VOQ-VELN-Mic.lv2")
        endif()
        install(CODE "
            foreach(_dir ${_dirs})
                if(IS_ABSOLUTE \"\${_dir}\")
                    set(_dir \"\$ENV{DESTDIR}\${_dir}\")
                else()
                    set(_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${_dir}\")
                endif()
                file(GLOB_RECURSE _files \"\${_dir}/*\")
                foreach(_file IN LISTS _files)
                    file(READ \"\${_file}\" _magic LIMIT 4 HEX)
                    if(_magic STREQUAL \"7f454c46\")
                        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${_file}\" RESULT_VARIABLE _rc)
                        if(_rc)
                            message(FATAL_ERROR \"could not strip \${_file}\")
                        endif()
                    endif()
                endforeach()
            endforeach()
        " COMPONENT ${_component})
    endforeach()
endif()
