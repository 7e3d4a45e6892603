# Warning flags for the project's own code (JUCE's module code is compiled in veln_juce without them).
add_library(veln_warnings INTERFACE)
target_compile_options(veln_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wreorder -Wsign-compare
    -Wunused-parameter -Wuninitialized -Wno-missing-field-initializers)
option(VELN_WERROR "Treat warnings in the project's own code as errors" OFF)
if(VELN_WERROR)
    target_compile_options(veln_warnings INTERFACE -Werror)
endif()
