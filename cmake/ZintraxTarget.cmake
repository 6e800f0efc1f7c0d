# Warnings are errors for developers and in scripts/test (ZINTRAX_WERROR=ON, as the presets set it),
# never for someone building a release: a newer compiler's new warning must not stop their build.
# Third-party code is never built with these flags.
option(ZINTRAX_WERROR "Treat compiler warnings in our own code as errors" OFF)

# Every library that starts a thread links Threads::Threads.
find_package(Threads REQUIRED)

function(zintrax_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor)
    if(ZINTRAX_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

function(zintrax_library name)
    add_library(${name} STATIC ${ARGN})
    zintrax_defaults(${name})
endfunction()
