# The Windows packages, included by package/CMakeLists.txt in Windows builds.
#   cpack -G ZIP    the SDK: tavik-sdk-<version>-win64.zip (component dev)
#   cpack -G NSIS   the game's 64-bit installer: tavik-kolvex-<version>-win64-setup.exe
#                   (component game), with a Start-menu entry, the game's icon
#                   and an uninstaller
# Each generator takes its own component and names (CPackWindows.cmake,
# read by cpack once it has chosen the generator).

# The codecs the static library links, from the same cache the build used,
# and the file that makes their targets again for find_package(Tavik).
foreach(codec libz.a libpng16.a libturbojpeg.a)
    install(FILES ${TAVIK_WINDOWS_CODECS_PREFIX}/lib/${codec} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
endforeach()
install(DIRECTORY ${TAVIK_WINDOWS_CODECS_PREFIX}/share/licenses/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavik/codecs COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/TavikWindowsCodecs.cmake DESTINATION ${TAVIK_CMAKE_INSTALL_DIR} COMPONENT dev)
# tavik_windows_dpi_aware(<target>), for a program that draws at the scale
# the monitor suggests.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/TavikWindowsDpi.cmake ${PROJECT_SOURCE_DIR}/cmake/tavik-dpi-aware.manifest
        DESTINATION ${TAVIK_CMAKE_INSTALL_DIR} COMPONENT dev)
# A program for Windows is cross-built with the toolchain the library was.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake DESTINATION ${TAVIK_CMAKE_INSTALL_DIR} COMPONENT dev)

# The game's icon, in the program (Explorer and the Start menu show it) and
# on its installer: drawn by the icon program of package/, which the build
# runs under Wine. Without Wine the game has Windows' default icon.
if(TARGET tavik_kolvex AND TAVIK_WINE)
    add_executable(tavik_kolvex_icon ${PROJECT_SOURCE_DIR}/package/kolvex_icon.cpp)
    target_link_libraries(tavik_kolvex_icon PRIVATE tavik_game)
    tavik_target_defaults(tavik_kolvex_icon)
    set(TAVIK_KOLVEX_ICO ${CMAKE_CURRENT_BINARY_DIR}/tavik-kolvex.ico)
    add_custom_command(OUTPUT ${TAVIK_KOLVEX_ICO}
        COMMAND ${CMAKE_COMMAND} -E env WINEDEBUG=-all ${TAVIK_WINE} $<TARGET_FILE:tavik_kolvex_icon> tavik-kolvex.ico
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DEPENDS tavik_kolvex_icon COMMENT "Drawing the game's Windows icon" VERBATIM)
    add_custom_target(tavik_kolvex_ico DEPENDS ${TAVIK_KOLVEX_ICO})
    set(resource ${CMAKE_CURRENT_BINARY_DIR}/tavik_kolvex_icon.rc)
    file(WRITE ${resource} "100 ICON \"${TAVIK_KOLVEX_ICO}\"\n")
    target_sources(tavik_kolvex PRIVATE ${resource})
    set_source_files_properties(${resource} TARGET_DIRECTORY tavik_kolvex PROPERTIES OBJECT_DEPENDS ${TAVIK_KOLVEX_ICO})
    add_dependencies(tavik_kolvex tavik_kolvex_ico)
endif()

# The installer: 64-bit (a 32-bit installer does not start where only
# 64-bit programs run), into Program Files, with the game's icon.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_PACKAGE_VENDOR "Tavik developers")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Tavik Kolvex")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Tavik Kolvex")
set(CPACK_NSIS_PACKAGE_NAME "Tavik Kolvex")
set(CPACK_NSIS_DISPLAY_NAME "Tavik Kolvex")
set(CPACK_PACKAGE_EXECUTABLES "tavik_kolvex;Tavik Kolvex")
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\tavik_kolvex.exe")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
if(TAVIK_KOLVEX_ICO)
    set(CPACK_NSIS_MUI_ICON ${TAVIK_KOLVEX_ICO})
    set(CPACK_NSIS_MUI_UNIICON ${TAVIK_KOLVEX_ICO})
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackWindows.cmake)
