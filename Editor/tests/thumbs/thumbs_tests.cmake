# The thumbnail kit's tests, each its own ctest in the editor's programs: the logic over the
# headless video driver in editor_tests, the wx windows on an X server in editor_display_tests.
set(THUMB_TEST_INCLUDES ${EDITOR_TEST_INCLUDES} "${CMAKE_CURRENT_LIST_DIR}" "${CMAKE_SOURCE_DIR}/TumbleMgr/tests")
foreach(stem thumb_layout thumb_selection thumb_machines thumb_toybox thumb_materials render_window)
  zel_add_test(editor_${stem} SOURCES thumbs/test_${stem}.cpp LIBS EditorThumbsCore zelVideoTestDriver LABELS editor
    PROGRAM editor_tests)
  target_include_directories(editor_${stem} PRIVATE ${THUMB_TEST_INCLUDES})
endforeach()

# The thumbnail panel drawn by the OpenGL driver on the test command's X server.
if(TARGET EditorThumbsWindow AND TARGET zelOGLDriver)
  zel_add_test(editor_thumb_window_display SOURCES thumbs/test_thumb_window_display.cpp
    LIBS EditorThumbsWindow zelOGLDriver LABELS editor DISPLAY PROGRAM editor_display_tests)
  target_include_directories(editor_thumb_window_display PRIVATE ${THUMB_TEST_INCLUDES})
endif()
