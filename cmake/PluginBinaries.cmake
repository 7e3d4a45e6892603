# How the plug-in binaries are linked. A plug-in shares a process with its host and with other
# plug-ins: it exports only its entry points, so neither its JUCE nor its FFTW can bind to (or be
# bound by) another copy in the host's global scope, and it links the plug-ins' JUCE set, which
# needs no sound-card or audio-file library.
#   veln_plugin_binary(<target> <version script>)
function(veln_plugin_binary target script)
    set_target_properties(${target} PROPERTIES
        VELN_JUCE_SET plugin
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN TRUE
        LINK_DEPENDS "${script}")
    target_link_options(${target} PRIVATE
        "LINKER:--version-script=${script}"
        "LINKER:--exclude-libs,ALL"
        "LINKER:--as-needed")
endfunction()
