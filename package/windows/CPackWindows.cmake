# Read by cpack for each generator of a Windows build: the SDK zip holds the
# library (component dev), the installer the game (component game).
if(CPACK_GENERATOR STREQUAL "ZIP")
    set(CPACK_COMPONENTS_ALL dev)
    set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
    set(CPACK_PACKAGING_INSTALL_PREFIX "")
    set(CPACK_PACKAGE_FILE_NAME "tavik-sdk-${CPACK_PACKAGE_VERSION}-win64")
    set(CPACK_ARCHIVE_DEV_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
elseif(CPACK_GENERATOR STREQUAL "NSIS")
    # The game alone, installed as one piece: an installer of components
    # would write its own NSIS definitions over CPACK_NSIS_DEFINES, which
    # makes the installer 64-bit.
    set(CPACK_COMPONENTS_ALL "")
    list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 build_folder)
    set(CPACK_INSTALL_CMAKE_PROJECTS "${build_folder};tavik;game;/")
    set(CPACK_PACKAGING_INSTALL_PREFIX "")
    set(CPACK_PACKAGE_FILE_NAME "tavik-kolvex-${CPACK_PACKAGE_VERSION}-win64-setup")
endif()
