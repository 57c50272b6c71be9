# The image codecs of a Windows build: zlib, libpng and libjpeg-turbo as
# static libraries, built from Debian's source packages by
# tools/build-codecs.sh (Debian packages none of them for mingw-w64).
#   tavik_import_windows_codecs(<prefix>)
# makes the imported targets TavikCodecs::zlib, TavikCodecs::png and
# TavikCodecs::turbojpeg from <prefix>/lib (and <prefix>/include). The build
# calls it with the codecs' cache, the installed TavikConfig.cmake with the
# installation's prefix, where the SDK carries the same libraries.

function(tavik_import_windows_codecs prefix)
    foreach(codec zlib:libz.a png:libpng16.a turbojpeg:libturbojpeg.a)
        string(REPLACE ":" ";" codec ${codec})
        list(GET codec 0 name)
        list(GET codec 1 file)
        if(TARGET TavikCodecs::${name})
            continue()
        endif()
        if(NOT EXISTS ${prefix}/lib/${file})
            message(FATAL_ERROR "${prefix}/lib/${file} is missing: the Windows image codecs are not there")
        endif()
        add_library(TavikCodecs::${name} STATIC IMPORTED GLOBAL)
        set_target_properties(TavikCodecs::${name} PROPERTIES IMPORTED_LOCATION ${prefix}/lib/${file})
        if(EXISTS ${prefix}/include/zlib.h)
            set_target_properties(TavikCodecs::${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include)
        endif()
    endforeach()
    set_target_properties(TavikCodecs::png PROPERTIES INTERFACE_LINK_LIBRARIES TavikCodecs::zlib)
endfunction()
