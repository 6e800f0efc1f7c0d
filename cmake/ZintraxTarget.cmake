# Warnings are errors in our own code; third-party code is never built with these flags.
function(zintrax_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wshadow -Wnon-virtual-dtor)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

function(zintrax_library name)
    add_library(${name} STATIC ${ARGN})
    zintrax_defaults(${name})
endfunction()
