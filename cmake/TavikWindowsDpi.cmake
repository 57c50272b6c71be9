# Per-monitor DPI awareness for a Windows program, declared in its manifest:
#   tavik_windows_dpi_aware(<target>)
# Windows then reports the monitor's real DPI to the program (and so
# TavikDisplay::suggested_scale() the scale it suggests) instead of drawing
# its windows at 96 DPI and stretching them. Opt-in: a program that does not
# draw at that scale would come out small. Installed with the Windows SDK,
# and included by TavikConfig.cmake there.
if(WIN32)
    enable_language(RC)
endif()

function(tavik_windows_dpi_aware target)
    if(NOT WIN32)
        return()
    endif()
    # Resource 1 of type 24 (RT_MANIFEST): the manifest Windows reads when it
    # starts the program.
    set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_dpi_aware.rc)
    file(WRITE ${resource} "1 24 \"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tavik-dpi-aware.manifest\"\n")
    target_sources(${target} PRIVATE ${resource})
endfunction()
