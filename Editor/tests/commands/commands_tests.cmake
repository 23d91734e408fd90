# Joined to the editor's test folder with include(), so its tests share the programs defined there.
set(EDITOR_COMMANDS_TEST_INCLUDES ${EDITOR_TEST_INCLUDES} "${CMAKE_CURRENT_LIST_DIR}"
  "${CMAKE_SOURCE_DIR}/TumbleMgr/tests")

# In-editor play on its thread over the core and the headless video driver.
foreach(stem play_threads)
  zel_add_test(editor_${stem} SOURCES commands/test_${stem}.cpp LIBS EditorCommandsCore zelVideoTestDriver
    LABELS editor threads PROGRAM editor_thread_tests)
  target_include_directories(editor_${stem} PRIVATE ${EDITOR_COMMANDS_TEST_INCLUDES})
endforeach()

# The worker threads of test play, the update check and the bug report (stub game, loopback
# servers on 127.0.0.1 port 0).
zel_add_test(editor_command_threads SOURCES commands/test_command_threads.cpp LIBS EditorCommandsCore
  zelVideoTestDriver LABELS editor threads PROGRAM editor_thread_tests)
target_include_directories(editor_command_threads PRIVATE ${EDITOR_COMMANDS_TEST_INCLUDES})

# The commands' rules: validation, test-play arguments, update answers, the report form, start-up.
zel_add_test(editor_command_rules SOURCES commands/test_command_rules.cpp LIBS EditorCommandsCore
  zelVideoTestDriver LABELS editor PROGRAM editor_tests)
target_include_directories(editor_command_rules PRIVATE ${EDITOR_COMMANDS_TEST_INCLUDES})

# The frame's play and View commands on the X display with the staged default toolbars.
if(TARGET EditorWindow)
  zel_add_test(editor_frame_commands SOURCES commands/test_frame_commands.cpp LIBS EditorWindow zelVideoTestDriver
    LABELS editor DISPLAY PROGRAM editor_display_tests)
  target_include_directories(editor_frame_commands PRIVATE ${EDITOR_COMMANDS_TEST_INCLUDES})
  target_compile_definitions(editor_frame_commands PRIVATE STOCKBARS_MODULE="$<TARGET_FILE:Stockbars>")
  add_dependencies(editor_frame_commands Stockbars)
  # The start-up menu's window, made as its switch (off in the editor) would make it.
  zel_add_test(editor_startup_menu_dlg SOURCES commands/test_startup_menu_dlg.cpp LIBS EditorWindow
    LABELS editor DISPLAY PROGRAM editor_display_tests)
  target_include_directories(editor_startup_menu_dlg PRIVATE ${EDITOR_COMMANDS_TEST_INCLUDES})
endif()
