// The single-document flow of the editor's File commands and its exit, as the class library's
// document manager and template ran them: before New, Open, Close or the exit a modified document
// is offered for saving (CEditorDoc::SaveModified: Yes saves, asking for a name when it has none;
// No goes on without saving; Cancel, or a save that fails, stops the command and leaves the
// document as it was). Open asks for the file first and offers the save after that. Interface
// thread; the frame owns the document and calls these from its commands and its close.
#pragma once

#include <string>

namespace editor
{

class CEditorDoc;

class CEditorDocManager
{
public:
    // doc: not owned; outlives the manager.
    explicit CEditorDocManager(CEditorDoc& doc) : m_Doc(doc) {}

    // A new, untitled level; false when stopped or when no level could be made.
    bool OnFileNew();
    // "&New..." with the new-document window's choice: a blank level for an empty path, else
    // the template opened as an untitled copy (OpenAsUntitled); false when stopped.
    bool OnFileNewFrom(const std::string& templatePath);
    // Opens the file and renames the document "untitled", so the next save asks for a name and
    // the file itself is never overwritten; false when stopped.
    bool OpenAsUntitled(const std::string& path);
    // The open dialog (cancel: false, nothing else asked), then OpenDocumentFile.
    bool OnFileOpen();
    // Opens the file (a command-line or recent file); false when stopped.
    bool OpenDocumentFile(const std::string& path);
    // Closes the document (no level, editor mode 0); false when stopped.
    bool OnFileClose();
    // Before the exit: true when the editor may end.
    bool SaveAllModified();

private:
    CEditorDoc& m_Doc;
};

} // namespace editor
