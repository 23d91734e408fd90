# The wx dialogs over worker threads, added to EditorWindow (included from Editor/CMakeLists.txt).
target_sources(EditorWindow PRIVATE
  src/app/workers/WorkerWake.cpp
  src/app/workers/CWxProgressDlg.cpp
  src/app/workers/CWxBakeDlgs.cpp
  src/app/workers/CWxNewDocumentDlg.cpp
  src/app/workers/CWxImportBrowserDlg.cpp
  src/app/workers/CWxModelImportPreviewDlg.cpp
  src/app/workers/CWxModelPreviewPane.cpp
  src/app/workers/CWxWorkerDialogs.cpp)
target_include_directories(EditorWindow PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/src/app/workers")
target_link_libraries(EditorWindow PUBLIC EditorWorkersCore)
