# Read by cpack for each Windows generator: the zip puts the program's folder
# inside it; the installer installs its contents into the folder chosen.
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_ORVIK_BUILD_DIR};Orvik;windows_package;/${CPACK_ORVIK_ZIP_FOLDER}")
endif()
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
