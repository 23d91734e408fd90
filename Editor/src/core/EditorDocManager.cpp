/*
 * Puts the document's save check in front of each operation that replaces or closes it:
 * SaveModified runs first, and a false result stops the operation. Opening a template and opening
 * through the dialog both go through OpenDocumentFile, which makes the check for them.
 */
#include "EditorDocManager.h"

#include "CEditorDoc.h"
#include "EditorFileDialog.h"

namespace editor
{
namespace
{
// The open dialog's filters do not depend on the editor mode.
constexpr int kAnyMode = 0;
} // namespace

bool CEditorDocManager::OnFileNew()
{
    if (!m_Doc.SaveModified())
        return false;
    return m_Doc.NewLevel();
}

bool CEditorDocManager::OnFileNewFrom(const std::string& templatePath)
{
    return templatePath.empty() ? OnFileNew() : OpenAsUntitled(templatePath);
}

bool CEditorDocManager::OpenAsUntitled(const std::string& path)
{
    if (!OpenDocumentFile(path))
        return false;
    // Set after the load, so the document carries kUntitledName rather than the template's path.
    m_Doc.SetPathName(kUntitledName);
    return true;
}

bool CEditorDocManager::OnFileOpen()
{
    std::string path;
    // Asked before the save check, so cancelling the dialog leaves the document alone.
    if (!PromptFileName(path, true, kAnyMode))
        return false;
    return OpenDocumentFile(path);
}

bool CEditorDocManager::OpenDocumentFile(const std::string& path)
{
    if (!m_Doc.SaveModified())
        return false;
    return m_Doc.OnOpenDocument(path);
}

bool CEditorDocManager::OnFileClose()
{
    if (!m_Doc.SaveModified())
        return false;
    m_Doc.OnCloseDocument();
    return true;
}

bool CEditorDocManager::SaveAllModified()
{
    return m_Doc.SaveModified();
}

} // namespace editor
