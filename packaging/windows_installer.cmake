# The Windows installer, Orvik-<version>-win32-setup.exe: cpack's NSIS
# generator (Debian's nsis package) with the installer script of our own in
# nsis/NSIS.template.in, of the same files as the zip. Included by
# windows_zip.cmake before it includes CPack, with the variables it set.
if(NOT ORVIK_MAKENSIS)
  message(STATUS "No makensis: no Windows installer")
  return()
endif()
list(APPEND CPACK_GENERATOR NSIS)
# cpack finds the installer script there before its own.
set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/nsis)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Orvik)
set(CPACK_ORVIK_ICON ${ORVIK_ICON_FILE})
set(CPACK_ORVIK_COPYRIGHT "Copyright (c) 2027 Orvik developers")
# Four numbers, as the installer's version block wants them.
string(REPLACE "." ";" parts "${ORVIK_VERSION}.0.0.0")
list(SUBLIST parts 0 4 parts)
string(JOIN "." CPACK_ORVIK_VERSION_FOUR ${parts})
# What the uninstaller removes: each file installed but the configuration,
# which it removes only as it was installed; written as a part of the script,
# so that no backslash passes through cpack's settings.
set(script "; Made by the build from windows_installer.cmake.\n")
set(installed_conf "")
foreach(line ${conf_lines})
  string(REPLACE "\"" "$\\\"" line "${line}")
  string(APPEND installed_conf "${line}$\\r$\\n")
endforeach()
string(APPEND script "!define INSTALLED_CONF \"${installed_conf}\"\n")
string(APPEND script "!macro ORVIK_DELETE_INSTALLED\n")
foreach(file Orvik.exe orvik-run.exe LICENSE.txt README.txt)
  string(APPEND script "  Delete \"$INSTDIR\\${file}\"\n")
endforeach()
foreach(course ${ORVIK_COURSES})
  string(APPEND script "  Delete \"$INSTDIR\\courses\\${course}\"\n")
endforeach()
string(APPEND script "!macroend\n")
file(WRITE ${files}/orvik_installed.nsh "${script}")
set(CPACK_ORVIK_NSIS_INCLUDE ${files}/orvik_installed.nsh)
