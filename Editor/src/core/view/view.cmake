# The 3D view's toolkit-free side joins EditorCore (the viewport of the document is its user):
# the pane camera with its handles and planes, the view's arithmetic and its rules.
target_sources(EditorCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CCamera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CEditorPreviewViewport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewMath.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewRules.cpp)
target_include_directories(EditorCore PUBLIC ${CMAKE_CURRENT_LIST_DIR})
