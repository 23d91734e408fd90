// The main frame's settings windows (see the header).
#include "CFrameSheets.h"

#include "CDominoSetPropertiesDlg.h"
#include "CEditorBrowsers.h"
#include "CPreferencesDlg.h"
#include "CSkyPickerDlg.h"
#include "EditorMainFrame.h"

namespace editor
{

CFrameSheets::CFrameSheets(CEditorMainFrame& frame, CZelVideoEngine* video)
    : m_Frame(frame), m_pVideo(video), m_Dialogs(&frame, frame.GetEditDialogs())
{
}

CFrameSheets::~CFrameSheets()
{
    // The sheet's pages hold level items: it goes before the level does.
    delete m_pLevelSheet;
}

CTxBasicDominoSet* CFrameSheets::GetActiveDominoSet()
{
    return m_Frame.GetEditContext().set;
}

CEditorDoc* CFrameSheets::GetActiveDocument()
{
    return m_Frame.GetEditContext().doc;
}

void CFrameSheets::OpenLevelSheet(bool scriptPage)
{
    if (m_pLevelSheet == nullptr)
    {
        // The toy box page draws its thumbnails through the frame's thumbnail host, which the
        // browsers hold; the sheet goes before them (ShutDown).
        CEditorBrowsers* browsers = m_Frame.GetBrowsers();
        if (browsers == nullptr)
            return;
        auto sheet = std::make_unique<CDominoSetPropertiesDlg>(*this, browsers->GetHost(), m_pVideo);
        if (m_MakeScriptPage)
            sheet->SetScriptPage(m_MakeScriptPage(*this));
        if (!sheet->CreateSheet(&m_Frame))
            return;
        m_pLevelSheet = sheet.release();
    }
    m_pLevelSheet->Open(scriptPage ? m_pLevelSheet->GetScriptPage() : nullptr);
}

void CFrameSheets::RunPreferences()
{
    editor::RunPreferences(&m_Frame, m_pVideo);
    m_Frame.RefreshViews();
}

std::optional<int> CSkyPickerOpener::RunSkyPicker()
{
    return editor::RunSkyPicker(m_pParent);
}

} // namespace editor
