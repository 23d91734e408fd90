# The main viewport's editing rules over a small level with the core started over the headless
# video driver, each file its own ctest in editor_tests.
zel_add_test(editor_viewport_selection SOURCES viewport/test_viewport_selection.cpp
  LIBS EditorViewportCore zelVideoTestDriver LABELS editor PROGRAM editor_tests)
target_include_directories(editor_viewport_selection PRIVATE ${EDITOR_TEST_INCLUDES}
  "${CMAKE_SOURCE_DIR}/TumbleMgr/tests")
zel_add_test(editor_viewport_input SOURCES viewport/test_viewport_input.cpp
  LIBS EditorViewportCore zelVideoTestDriver LABELS editor PROGRAM editor_tests)
target_include_directories(editor_viewport_input PRIVATE ${EDITOR_TEST_INCLUDES}
  "${CMAKE_SOURCE_DIR}/TumbleMgr/tests")
zel_add_test(editor_viewport_drops SOURCES viewport/test_viewport_drops.cpp
  LIBS EditorViewportCore zelVideoTestDriver LABELS editor PROGRAM editor_tests)
target_include_directories(editor_viewport_drops PRIVATE ${EDITOR_TEST_INCLUDES}
  "${CMAKE_SOURCE_DIR}/TumbleMgr/tests")
zel_add_test(editor_viewport_tools SOURCES viewport/test_viewport_tools.cpp
  LIBS EditorViewportCore LABELS editor PROGRAM editor_tests)
target_include_directories(editor_viewport_tools PRIVATE ${EDITOR_TEST_INCLUDES})
zel_add_test(editor_viewport_tool_buttons SOURCES viewport/test_viewport_tool_buttons.cpp
  LIBS EditorViewportCore LABELS editor PROGRAM editor_tests)
target_include_directories(editor_viewport_tool_buttons PRIVATE ${EDITOR_TEST_INCLUDES}
  "${CMAKE_SOURCE_DIR}/TumbleMgr/tests")
zel_add_test(editor_viewport_commands SOURCES viewport/test_viewport_commands.cpp
  LIBS EditorViewportCore zelVideoTestDriver LABELS editor PROGRAM editor_tests)
target_include_directories(editor_viewport_commands PRIVATE ${EDITOR_TEST_INCLUDES}
  "${CMAKE_SOURCE_DIR}/TumbleMgr/tests")
