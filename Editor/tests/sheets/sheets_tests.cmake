# The tabbed settings windows: the toolkit-free page rules in editor_tests, the dialogs on an X
# server in editor_display_tests. Included by the tests' CMakeLists.txt (tests sharing a program
# live in one folder's scope).
set(EDITOR_SHEETS_TEST_INCLUDES ${EDITOR_TEST_INCLUDES} "${CMAKE_CURRENT_SOURCE_DIR}/sheets"
  "${CMAKE_CURRENT_SOURCE_DIR}/thumbs" "${CMAKE_SOURCE_DIR}/TumbleMgr/tests")
foreach(stem property_sheet preferences new_property)
  zel_add_test(editor_sheets_${stem} SOURCES sheets/test_${stem}.cpp LIBS EditorSheetsCore LABELS editor
    PROGRAM editor_tests)
  target_include_directories(editor_sheets_${stem} PRIVATE ${EDITOR_SHEETS_TEST_INCLUDES})
endforeach()

# The pages over a real level start the core over the headless video driver.
foreach(stem level_sheet hint_tokens toy_box_edits)
  zel_add_test(editor_sheets_${stem} SOURCES sheets/test_${stem}.cpp LIBS EditorSheetsCore zelVideoTestDriver
    LABELS editor PROGRAM editor_tests)
  target_include_directories(editor_sheets_${stem} PRIVATE ${EDITOR_SHEETS_TEST_INCLUDES})
endforeach()

# The windows on the test command's X server.
if(TARGET EditorWindow)
  foreach(stem level_sheet_wnd dialogs_wnd)
    zel_add_test(editor_sheets_${stem} SOURCES sheets/test_${stem}.cpp LIBS EditorWindow zelVideoTestDriver
      LABELS editor DISPLAY PROGRAM editor_display_tests)
    target_include_directories(editor_sheets_${stem} PRIVATE ${EDITOR_SHEETS_TEST_INCLUDES})
  endforeach()
endif()

# The frame's settings commands with the staged default toolbars.
if(TARGET EditorWindow)
  zel_add_test(editor_sheets_frame_sheets SOURCES sheets/test_frame_sheets.cpp LIBS EditorWindow zelVideoTestDriver
    LABELS editor DISPLAY PROGRAM editor_display_tests)
  target_include_directories(editor_sheets_frame_sheets PRIVATE ${EDITOR_SHEETS_TEST_INCLUDES})
  target_compile_definitions(editor_sheets_frame_sheets PRIVATE STOCKBARS_MODULE="$<TARGET_FILE:Stockbars>")
  add_dependencies(editor_sheets_frame_sheets Stockbars)
endif()

# The toy box page's thumbnails drawn by the OpenGL driver on an X server of the program's own.
if(TARGET EditorWindow AND TARGET zelOGLDriver)
  zel_add_test(editor_sheets_toy_box_display SOURCES sheets/test_toy_box_display.cpp
    LIBS EditorWindow zelOGLDriver LABELS editor DISPLAY PROGRAM editor_display_tests)
  target_include_directories(editor_sheets_toy_box_display PRIVATE ${EDITOR_SHEETS_TEST_INCLUDES})
endif()
