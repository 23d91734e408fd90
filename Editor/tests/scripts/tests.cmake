# The Lua script editing's rules (editor_tests) and its windows (editor_display_tests); included
# by the editor's test folder, so the tests join its programs.
set(SCRIPTS_TEST_INCLUDES ${EDITOR_TEST_INCLUDES} "${CMAKE_CURRENT_LIST_DIR}" "${CMAKE_SOURCE_DIR}/TumbleMgr/tests")
foreach(stem lua_pane lua_script_editor lua_wizard_search set_script_page)
  zel_add_test(editor_${stem} SOURCES scripts/test_${stem}.cpp LIBS EditorScriptsCore zelVideoTestDriver LABELS editor
    PROGRAM editor_tests)
  target_include_directories(editor_${stem} PRIVATE ${SCRIPTS_TEST_INCLUDES})
endforeach()
if(TARGET EditorWindow)
  zel_add_test(editor_script_windows SOURCES scripts/test_script_windows.cpp LIBS EditorWindow zelVideoTestDriver
    LABELS editor DISPLAY PROGRAM editor_display_tests)
  target_include_directories(editor_script_windows PRIVATE ${SCRIPTS_TEST_INCLUDES})
  target_compile_definitions(editor_script_windows PRIVATE STOCKBARS_MODULE="$<TARGET_FILE:Stockbars>")
  add_dependencies(editor_script_windows Stockbars)
endif()
