# The program's resources, described once: Orvik.rc, with its icon in res/.
#
#   ORVIK_VERSION                the script's ProductVersion, which the
#                                packages carry too

set(ORVIK_RESOURCE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/Orvik.rc)
set(ORVIK_ICON_FILE ${CMAKE_CURRENT_LIST_DIR}/res/orvik.ico)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ORVIK_RESOURCE_SCRIPT})
file(STRINGS ${ORVIK_RESOURCE_SCRIPT} product_version REGEX "VALUE[ \t]+\"ProductVersion\"")
if(NOT product_version MATCHES "\"ProductVersion\"[ \t]*,[ \t]*\"([0-9]+(\\.[0-9]+)*)\"")
  message(FATAL_ERROR "${ORVIK_RESOURCE_SCRIPT}: no line VALUE \"ProductVersion\", \"1.0\" to take the version from")
endif()
set(ORVIK_VERSION ${CMAKE_MATCH_1})
# Seen by the folders the top level adds after this one (tests/, for one).
set(ORVIK_VERSION ${ORVIK_VERSION} PARENT_SCOPE)
set(ORVIK_RESOURCE_SCRIPT ${ORVIK_RESOURCE_SCRIPT} PARENT_SCOPE)

# Draws res/orvik.ico (run by hand when the drawing changes; the file is kept
# with the sources): orvik_make_icon app/res/orvik.ico
add_executable(orvik_make_icon EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/res/make_icon.cpp)
orvik_warnings(orvik_make_icon)

