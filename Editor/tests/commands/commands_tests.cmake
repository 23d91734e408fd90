# Joined to the editor's test folder with include(), so its tests share the programs defined there.
set(EDITOR_COMMANDS_TEST_INCLUDES ${EDITOR_TEST_INCLUDES} "${CMAKE_CURRENT_LIST_DIR}"
  "${CMAKE_SOURCE_DIR}/TumbleMgr/tests")

# In-editor play on its thread over the core and the headless video driver.
foreach(stem play_threads)
  zel_add_test(editor_${stem} SOURCES commands/test_${stem}.cpp LIBS EditorCommandsCore zelVideoTestDriver
    LABELS editor threads PROGRAM editor_thread_tests)
  target_include_directories(editor_${stem} PRIVATE ${EDITOR_COMMANDS_TEST_INCLUDES})
endforeach()
