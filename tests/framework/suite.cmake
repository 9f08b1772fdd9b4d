# The framework's suite, with its own resources. Included by the suites'
# folder, so that orvik_test_suite sees this folder as "framework".
orvik_test_suite(framework orvik_framework)
target_include_directories(test_framework PRIVATE ${PROJECT_SOURCE_DIR}/framework/src)
if(NOT WIN32)
  # On Linux: the script's tables (as the program's are made), and the
  # toolkit's application the window layer runs in (display_linux.cpp).
  set(suite_tables ${CMAKE_CURRENT_BINARY_DIR}/framework_test_tables.cpp)
  set(suite_layer_includes $<TARGET_PROPERTY:orvik_kernel,INTERFACE_INCLUDE_DIRECTORIES>)
  add_custom_command(OUTPUT ${suite_tables}
                     COMMAND rc_tables -I ${CMAKE_CURRENT_LIST_DIR} "-I$<JOIN:${suite_layer_includes},;-I>" -d
                             ${suite_tables}.d ${CMAKE_CURRENT_LIST_DIR}/framework_test.rc ${suite_tables}
                             framework_test_resources
                     DEPENDS rc_tables ${CMAKE_CURRENT_LIST_DIR}/framework_test.rc
                     DEPFILE ${suite_tables}.d
                     COMMENT "Making the framework suite's resource tables"
                     COMMAND_EXPAND_LISTS VERBATIM)
  target_sources(test_framework PRIVATE ${suite_tables})
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  target_link_libraries(test_framework PRIVATE Qt6::Widgets)
  return()
endif()
target_sources(test_framework PRIVATE ${CMAKE_CURRENT_LIST_DIR}/framework_test.rc)
# The texts once more under a locale whose ANSI code page is not 932.
add_test(NAME framework.texts_on_another_code_page
         COMMAND test_framework --gtest_filter=Text.*:ApplicationName.*:TextConversion.*:CodePage.*)
set_tests_properties(framework.texts_on_another_code_page PROPERTIES ENVIRONMENT
                                                                     "ORVIK_WINE_LOCALE=en_US.UTF-8;ORVIK_EXPECT_ACP_NOT=932")
set_tests_properties(framework.texts_on_another_code_page PROPERTIES RESOURCE_LOCK wine_display LABELS window)

orvik_on_the_display(framework)
