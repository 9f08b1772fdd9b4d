# The Windows packages (cmake --build --preset win32 --target package): the
# zip, Orvik-<version>-win32.zip, whose one top folder Orvik-<version>\ holds
# Orvik.exe, orvik-run.exe, the sample courses in courses\, an Orvik.conf
# naming courses\loop.bmp relative to the program's folder (the folder
# Explorer starts a program in), LICENSE.txt and README.txt; and the
# installer, Orvik-<version>-win32-setup.exe, of the same files
# (windows_installer.cmake). Only what is installed as the component
# "windows_package" goes in.
#
# Made at the end of the top folder, once the program's targets, Orvik and
# orvik-run, are there; what it needs of the folder that includes this file
# is kept for it at that folder's end, where the tests' folder reads it too.
function(orvik_windows_package_facts)
  set_property(GLOBAL PROPERTY ORVIK_ZIP_COURSES ${ORVIK_COURSES})
  set_property(GLOBAL PROPERTY ORVIK_ZIP_DEFAULT_COURSE ${ORVIK_DEFAULT_COURSE})
  set_property(GLOBAL PROPERTY ORVIK_PACKAGE_ICON ${ORVIK_ICON_FILE})
endfunction()
cmake_language(DEFER CALL orvik_windows_package_facts)
find_program(ORVIK_MAKENSIS makensis)

function(orvik_windows_zip)
  if(NOT TARGET Orvik OR NOT TARGET orvik-run)
    message(STATUS "No target Orvik or orvik-run: no Windows package")
    return()
  endif()
  get_property(ORVIK_COURSES GLOBAL PROPERTY ORVIK_ZIP_COURSES)
  get_property(ORVIK_DEFAULT_COURSE GLOBAL PROPERTY ORVIK_ZIP_DEFAULT_COURSE)
  get_property(ORVIK_ICON_FILE GLOBAL PROPERTY ORVIK_PACKAGE_ICON)
  set(files ${CMAKE_CURRENT_BINARY_DIR}/packaging)
  # CP932 bytes, as the program reads them (ASCII here), with the system's
  # line ends.
  set(conf ${files}/Orvik.conf)
  set(conf_lines "# Orvik settings: one \"key, value\" per line." "map, courses\\${ORVIK_DEFAULT_COURSE}"
                 "inside_size, 1")
  string(JOIN "\r\n" conf_text ${conf_lines})
  file(WRITE ${conf} "${conf_text}\r\n")
  # The texts with the system's line ends; the README in UTF-8 with the mark
  # by which Notepad knows it for UTF-8.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(REPLACE "\n" "\r\n" licence "${licence}")
  file(WRITE ${files}/LICENSE.txt "${licence}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/README.txt.in ${files}/README.lf @ONLY)
  file(READ ${files}/README.lf readme)
  string(REPLACE "\n" "\r\n" readme "${readme}")
  string(ASCII 239 187 191 bom)
  file(WRITE ${files}/README.txt "${bom}${readme}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

  install(TARGETS Orvik orvik-run RUNTIME DESTINATION . COMPONENT windows_package)
  install(FILES ${conf} ${files}/LICENSE.txt ${files}/README.txt DESTINATION . COMPONENT windows_package)
  list(TRANSFORM ORVIK_COURSES PREPEND ${PROJECT_SOURCE_DIR}/courses/ OUTPUT_VARIABLE course_files)
  install(FILES ${course_files} DESTINATION courses COMPONENT windows_package)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME Orvik)
  set(CPACK_PACKAGE_VENDOR "Orvik developers")
  set(CPACK_PACKAGE_VERSION ${ORVIK_VERSION})
  set(CPACK_PACKAGE_FILE_NAME Orvik-${ORVIK_VERSION}-win32)
  # The zip's files sit in its one folder Orvik-<version> (given as the
  # project's folder in the package, below), so that unpacking anywhere makes
  # the program's folder and nothing else.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_ORVIK_ZIP_FOLDER Orvik-${ORVIK_VERSION})
  set(CPACK_ORVIK_BUILD_DIR ${PROJECT_BINARY_DIR})
  # Without the build's debugging information (most of the file).
  set(CPACK_STRIP_FILES ON)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};Orvik;windows_package;/")
  # Settings that differ per generator.
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/windows_cpack_options.cmake)
  if(EXISTS ${PROJECT_SOURCE_DIR}/packaging/windows_installer.cmake)
    include(${PROJECT_SOURCE_DIR}/packaging/windows_installer.cmake)
  endif()
  include(CPack)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL orvik_windows_zip)
