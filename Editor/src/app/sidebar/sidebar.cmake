# The sidebar's first dock and its sheets over the sidebar's plain classes.
target_sources(EditorWindow PRIVATE src/app/sidebar/CEditorSidebar.cpp src/app/sidebar/CFrameSidebarLink.cpp)
target_include_directories(EditorWindow PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/src/app/sidebar")
target_link_libraries(EditorWindow PUBLIC EditorSidebarCore)
