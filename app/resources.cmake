# The program's resources, described once: Orvik.rc, with its icon in res/.
# On Windows the resource compiler builds the script into the executable; on
# Linux rc_tables (tools/rc-tables) turns it into the tables the window layer
# reads (orvik_resources.h), in the library orvik_resource_tables.
#
#   orvik_add_resources(TARGET)  gives TARGET the program's resources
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
target_include_directories(orvik_make_icon SYSTEM PRIVATE /usr/include/stb)
orvik_warnings(orvik_make_icon)

if(WIN32)
  # Called from any folder: the paths come from this file's own.
  function(orvik_add_resources target)
    set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    target_sources(${target} PRIVATE ${dir}/Orvik.rc)
    # The resource compiler finds the icon file through the include folders.
    target_include_directories(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:${dir}>)
    # The resource compiler reports no dependencies of its own.
    set_source_files_properties(${dir}/Orvik.rc TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS
                                "${dir}/res/orvik.ico;${dir}/resource.h")
  endfunction()
  # The zip that ships the program.
  include(${PROJECT_SOURCE_DIR}/packaging/windows_zip.cmake)
  return()
endif()

set(rc_tables_dir ${PROJECT_SOURCE_DIR}/tools/rc-tables)
add_library(rc_script STATIC ${rc_tables_dir}/rc_script.cpp)
target_include_directories(rc_script PUBLIC ${rc_tables_dir})
# The icon's large sizes are PNG pictures, read with the packaged decoder.
target_include_directories(rc_script SYSTEM PRIVATE /usr/include/stb)
orvik_warnings(rc_script)
add_executable(rc_tables ${rc_tables_dir}/rc_tables.cpp)
target_link_libraries(rc_tables PRIVATE rc_script)
orvik_warnings(rc_tables)

# The script's names resolve through resource.h and the layer's windows.h, as
# the Windows build resolves them through the system's.
set(tables ${CMAKE_CURRENT_BINARY_DIR}/orvik_resource_tables.cpp)
set(layer_includes $<TARGET_PROPERTY:orvik_kernel,INTERFACE_INCLUDE_DIRECTORIES>)
add_custom_command(OUTPUT ${tables}
                   COMMAND rc_tables -I ${CMAKE_CURRENT_LIST_DIR} "-I$<JOIN:${layer_includes},;-I>" -d ${tables}.d
                           ${ORVIK_RESOURCE_SCRIPT} ${tables} orvik_app_resources
                   DEPENDS rc_tables ${ORVIK_RESOURCE_SCRIPT}
                   DEPFILE ${tables}.d
                   COMMENT "Making the resource tables from Orvik.rc"
                   COMMAND_EXPAND_LISTS VERBATIM)
add_library(orvik_resource_tables STATIC ${tables})
# The tables' types are the window layer's (orvik_resources.h, among the
# platform's headers).
target_include_directories(orvik_resource_tables PUBLIC ${layer_includes})

function(orvik_add_resources target)
  target_link_libraries(${target} PUBLIC orvik_resource_tables)
endfunction()
