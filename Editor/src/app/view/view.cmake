# The 3D view's window: the GL canvas over the active viewport and the viewport-window adapter.
target_sources(EditorWindow PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CEditorView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CMainViewportEditing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainViewportFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainViewDrops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CWxViewportWindow.cpp)
target_include_directories(EditorWindow PUBLIC ${CMAKE_CURRENT_LIST_DIR})
find_package(X11 REQUIRED)
target_link_libraries(EditorWindow PUBLIC X11::X11 EditorViewportCore EditorPhysicsCore)
