# The Windows package, Orvik-<version>-win32.zip (cmake --build --preset win32
# --target package): Orvik.exe, the sample courses in courses\ and an
# Orvik.conf naming courses\loop.bmp relative to the program's folder, the
# folder Explorer starts a program in. Only what is installed as the
# component "windows_zip" goes in.
#
# Made at the end of the folder that includes this file, once the program's
# target, Orvik, is there.
function(orvik_windows_zip)
  if(NOT TARGET Orvik)
    message(STATUS "No target Orvik: no Windows package")
    return()
  endif()
  # CP932 bytes, as the program reads them (ASCII here), with the system's
  # line ends.
  set(conf ${CMAKE_CURRENT_BINARY_DIR}/zip/Orvik.conf)
  file(WRITE ${conf}
       "# Orvik settings: one \"key, value\" per line.\r\n"
       "map, courses\\${ORVIK_DEFAULT_COURSE}\r\n"
       "inside_size, 1\r\n")
  install(TARGETS Orvik RUNTIME DESTINATION . COMPONENT windows_zip)
  install(FILES ${conf} DESTINATION . COMPONENT windows_zip)
  list(TRANSFORM ORVIK_COURSES PREPEND ${PROJECT_SOURCE_DIR}/courses/ OUTPUT_VARIABLE course_files)
  install(FILES ${course_files} DESTINATION courses COMPONENT windows_zip)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME Orvik)
  set(CPACK_PACKAGE_VENDOR "Orvik developers")
  set(CPACK_PACKAGE_VERSION ${ORVIK_VERSION})
  set(CPACK_PACKAGE_FILE_NAME Orvik-${ORVIK_VERSION}-win32)
  # The files at the top of the zip: unpacking makes the program's folder.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  # Without the build's debugging information (most of the file).
  set(CPACK_STRIP_FILES ON)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};Orvik;windows_zip;/")
  include(CPack)
  # For the check of the zip (tests/resources).
  set_property(GLOBAL PROPERTY ORVIK_ZIP_COURSES ${ORVIK_COURSES})
  set_property(GLOBAL PROPERTY ORVIK_ZIP_DEFAULT_COURSE ${ORVIK_DEFAULT_COURSE})
endfunction()
cmake_language(DEFER CALL orvik_windows_zip)
