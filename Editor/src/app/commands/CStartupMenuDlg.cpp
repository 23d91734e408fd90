#include "CStartupMenuDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "CTxHyperlinkCtrl.h"
#include "EditorFolders.h"
#include "EditorTools.h"
#include "IEditorUi.h"

namespace editor
{
namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 345;
constexpr int kBannerHeight = 137;
constexpr int kColumnWidth = 190;
constexpr int kHeadingTop = 140;
constexpr int kLinkTop = 176;
constexpr int kLinkHeight = 16;
constexpr int kRecentStep = 25;
constexpr int kRecentLeft = 452;
constexpr int kNewLeft = 9;
constexpr int kOpenLeft = 231;
constexpr int kNormalPoints = 10;
constexpr int kMargin = 8;
constexpr int kExitWidth = 75;
constexpr int kExitHeight = 23;
} // namespace

CStartupMenuDlg::CStartupMenuDlg(wxWindow* parent, CStartupMenuModel& model, NewProjectDialog newProject)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(model.GetTitle(GetEditorFileVersion()).c_str()), wxDefaultPosition,
               wxSize(kWidth, kHeight)),
      m_Model(model), m_NewProject(std::move(newProject))
{
    SetBackgroundColour(*wxWHITE);
    wxFont normal(kNormalPoints, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Arial");
    wxFont bold = normal.Bold();
    const struct
    {
        int id;
        const char* text;
        int left;
    } headings[] = {{1003, "New", kNewLeft}, {1004, "Open", kOpenLeft}, {1006, "Recent Files", kRecentLeft}};
    for (const auto& heading : headings)
        (new wxStaticText(this, heading.id, heading.text, wxPoint(heading.left, kHeadingTop)))->SetFont(bold);
    auto* newProjectLink = new CTxHyperlinkCtrl(this, kNewProjectLinkId, "New Project...", wxPoint(kNewLeft, kLinkTop),
                                                wxSize(kColumnWidth, kLinkHeight));
    auto* chooseLink = new CTxHyperlinkCtrl(this, kChooseFileLinkId, "Choose File...", wxPoint(kOpenLeft, kLinkTop),
                                            wxSize(kColumnWidth, kLinkHeight));
    newProjectLink->SetFont(bold);
    chooseLink->SetFont(bold);
    const std::vector<std::string> texts = m_Model.GetRecentLinkTexts();
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        auto* link =
            new CTxHyperlinkCtrl(this, kRecentLinkFirstId + static_cast<int>(i), wxString::FromUTF8(texts[i].c_str()),
                                 wxPoint(kRecentLeft, kLinkTop + kRecentStep * static_cast<int>(i)),
                                 wxSize(kColumnWidth - kMargin, kLinkHeight));
        link->SetFont(normal);
        m_RecentLinks.push_back(link);
    }
    m_pShow = new wxCheckBox(this, 1002, "Show this screen on startup",
                             wxPoint(kMargin, kHeight - kExitHeight - 3 * kMargin - kBannerHeight / 4));
    m_pShow->SetValue(true);
    new wxButton(this, wxID_CANCEL, "Exit",
                 wxPoint(kWidth - kExitWidth - 2 * kMargin, kHeight - kExitHeight - 5 * kMargin),
                 wxSize(kExitWidth, kExitHeight));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
        // Only the links' commands (second parameter 0) are link clicks.
        if (dynamic_cast<CTxHyperlinkCtrl*>(event.GetEventObject()) != nullptr && event.GetInt() == 0)
            OnLinkClicked(event.GetId());
        else
            event.Skip();
    });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndWithChoice(m_Model.CanEnd()); }, wxID_OK);
}

CStartupMenuDlg::~CStartupMenuDlg()
{
    m_Model.OnDestroy(m_pShow->GetValue());
}

void CStartupMenuDlg::OnLinkClicked(int id)
{
    bool chosen = false;
    if (id == kChooseFileLinkId)
    {
        FileRequest request;
        request.filters = kStartupMenuFilter;
        request.folder = GetEditorUserPath();
        chosen = m_Model.OnChooseFile(GetEditorUi().ChooseFile(request));
    }
    else if (id == kNewProjectLinkId)
        chosen = m_NewProject && m_Model.OnNewProject(m_NewProject());
    else
        chosen = m_Model.OnRecentLink(id);
    EndWithChoice(chosen);
}

void CStartupMenuDlg::EndWithChoice(bool chosen)
{
    if (!chosen)
        return;
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}

} // namespace editor
