# The Lua script editing's rules (editor_tests) and its windows (editor_display_tests); included
# by the editor's test folder, so the tests join its programs.
set(SCRIPTS_TEST_INCLUDES ${EDITOR_TEST_INCLUDES} "${CMAKE_CURRENT_LIST_DIR}" "${CMAKE_SOURCE_DIR}/TumbleMgr/tests")
foreach(stem lua_pane lua_script_editor lua_wizard_search set_script_page)
  zel_add_test(editor_${stem} SOURCES scripts/test_${stem}.cpp LIBS EditorScriptsCore zelVideoTestDriver LABELS editor
    PROGRAM editor_tests)
  target_include_directories(editor_${stem} PRIVATE ${SCRIPTS_TEST_INCLUDES})
endforeach()
