# The content managers' plain rules, and their category tree and material editor over a small
# content pack with the core started over the headless video driver.
if(TARGET EditorManagersCore)
  zel_add_test(editor_manager_rules SOURCES managers/test_manager_rules.cpp LIBS EditorManagersCore LABELS editor
    PROGRAM editor_tests)
  target_include_directories(editor_manager_rules PRIVATE ${EDITOR_TEST_INCLUDES})
  foreach(stem content_manager material_editor checkpoint_camera)
    zel_add_test(editor_${stem} SOURCES managers/test_${stem}.cpp LIBS EditorManagersCore zelVideoTestDriver
      LABELS editor PROGRAM editor_tests)
    target_include_directories(editor_${stem} PRIVATE ${EDITOR_TEST_INCLUDES} "${CMAKE_SOURCE_DIR}/TumbleMgr/tests")
  endforeach()
endif()

# The managers' windows drawn by the OpenGL driver on the test command's X server.
if(TARGET EditorManagersWindow AND TARGET zelOGLDriver)
  zel_add_test(editor_managers_display SOURCES managers/test_managers_display.cpp
    LIBS EditorManagersWindow zelOGLDriver zelVideoTestDriver LABELS editor DISPLAY PROGRAM editor_display_tests)
  target_include_directories(editor_managers_display PRIVATE ${EDITOR_TEST_INCLUDES} "${CMAKE_CURRENT_LIST_DIR}/../thumbs"
    "${CMAKE_SOURCE_DIR}/TumbleMgr/tests")
endif()
