# The sidebar's first dock and its sheets over the sidebar's plain classes.
target_sources(EditorWindow PRIVATE src/app/sidebar/CEditorSidebar.cpp src/app/sidebar/CFrameSidebarLink.cpp
  src/app/sidebar/CEditorBrowsers.cpp src/app/sidebar/CFrameThumbHost.cpp)
target_include_directories(EditorWindow PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/src/app/sidebar")
target_link_libraries(EditorWindow PUBLIC EditorSidebarCore)
# The content browsers draw through the thumbnail panel (a static library that itself builds on
# EditorWindow; the cycle between the two static libraries is resolved by the linker).
target_link_libraries(EditorWindow PUBLIC EditorThumbsWindow)
