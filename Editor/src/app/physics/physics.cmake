# The physics configuration dialog's wx windows (included from Editor/CMakeLists.txt once the
# render window's library exists); the editor program opens it through CPhysicsDialogOpener.
if(TARGET EditorThumbsWindow)
  add_library(EditorPhysicsWindow STATIC ${CMAKE_CURRENT_LIST_DIR}/CWxPhysicsDlg.cpp)
  target_include_directories(EditorPhysicsWindow PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
  target_link_libraries(EditorPhysicsWindow PUBLIC EditorPhysicsCore EditorThumbsWindow EditorSheetsCore)
  target_link_libraries(Editor PRIVATE EditorPhysicsWindow)
endif()
