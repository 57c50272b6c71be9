# The libraries that the library links privately, in one list.
#
# The library is static, so a program that links it also links what it
# links. Each dependency is therefore declared once, here, through one of
# the two functions below, wherever its subsystem's CMakeLists.txt needs it;
# the installed package files are written from what was declared:
#   - TavikConfig.cmake finds each one again (find_dependency, or
#     pkg_check_modules for a pkg-config module);
#   - tavik.pc requires the pkg-config modules;
#   - the Debian package libtavik-dev depends on the DEBIAN packages.
#
#   tavik_link_pkg_config(<PREFIX> MODULES <module>... DEBIAN <package>...)
#       pkg_check_modules(<PREFIX> ... IMPORTED_TARGET) and links
#       PkgConfig::<PREFIX>. Example:
#         tavik_link_pkg_config(TAVIK_XCB MODULES xcb xcb-keysyms DEBIAN libxcb1-dev libxcb-keysyms1-dev)
#   tavik_link_package(<Package> TARGETS <target>... [PKG_CONFIG <module>...] DEBIAN <package>...)
#       find_package(<Package>) and links the imported targets; PKG_CONFIG
#       names its pkg-config modules for tavik.pc. Example:
#         tavik_link_package(PNG TARGETS PNG::PNG PKG_CONFIG libpng DEBIAN libpng-dev)

function(tavik_link_pkg_config prefix)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "MODULES;DEBIAN")
    if(NOT arg_MODULES)
        message(FATAL_ERROR "tavik_link_pkg_config(${prefix}): no MODULES")
    endif()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET GLOBAL ${arg_MODULES})
    target_link_libraries(tavik PRIVATE PkgConfig::${prefix})
    list(JOIN arg_MODULES " " modules)
    set_property(GLOBAL APPEND_STRING PROPERTY TAVIK_FIND_DEPENDENCIES
        "pkg_check_modules(${prefix} REQUIRED QUIET IMPORTED_TARGET ${modules})\n")
    set_property(GLOBAL PROPERTY TAVIK_NEEDS_PKG_CONFIG ON)
    set_property(GLOBAL APPEND PROPERTY TAVIK_PKG_CONFIG_MODULES ${arg_MODULES})
    set_property(GLOBAL APPEND PROPERTY TAVIK_DEBIAN_DEPENDENCIES ${arg_DEBIAN})
endfunction()

function(tavik_link_package package)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "TARGETS;PKG_CONFIG;DEBIAN")
    find_package(${package} REQUIRED)
    target_link_libraries(tavik PRIVATE ${arg_TARGETS})
    set_property(GLOBAL APPEND_STRING PROPERTY TAVIK_FIND_DEPENDENCIES "find_dependency(${package})\n")
    set_property(GLOBAL APPEND PROPERTY TAVIK_PKG_CONFIG_MODULES ${arg_PKG_CONFIG})
    set_property(GLOBAL APPEND PROPERTY TAVIK_DEBIAN_DEPENDENCIES ${arg_DEBIAN})
endfunction()
