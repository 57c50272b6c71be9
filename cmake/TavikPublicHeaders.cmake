# The public headers, the ones installed under include/ (tavik.h and tavik/...) and documented
# in the API reference: every header of the library's folders but the
# private ones (*_p.h) and the window-system backends' own, which programs
# reach only through TavikDisplay. The headless backend is public: it is how
# a program draws and tests without a screen. Paths relative to the top of
# the tree, in `variable`.
function(tavik_public_headers variable)
    set(headers tavik.h tavik/tavik.h)
    foreach(subsystem ${TAVIK_SUBSYSTEMS})
        file(GLOB_RECURSE found RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/tavik/${subsystem}/*.h)
        list(APPEND headers ${found})
    endforeach()
    list(FILTER headers EXCLUDE REGEX "_p\\.h$")
    list(FILTER headers EXCLUDE REGEX "^tavik/display/platform/[^/]+/")
    list(APPEND headers tavik/display/platform/headless/headless.h)
    list(SORT headers)
    set(${variable} ${headers} PARENT_SCOPE)
endfunction()
