/*
 * Receives drags over the main view and sorts them by format: a thumbnail payload is resolved and
 * asked to drop itself, while files go to the opener first and then to the import. A thumbnail
 * answers through PostItemDrop, which queues the work on the view instead of doing it inside the
 * drag loop. Imports run at once through the drop host.
 */
#include "MainViewDrops.h"

#include <set>

#include "CEditorView.h"
#include "CTxRenderThumbnail.h"
#include "ThumbDrag.h"
#include "ViewRules.h"

namespace editor
{

CMainViewDropTarget::CMainViewDropTarget(CEditorView& view, std::unique_ptr<IViewportDropHost> host,
                                         FileOpener openFile)
    : m_View(view), m_pHost(std::move(host)), m_OpenFile(std::move(openFile)), m_pData(new wxDataObjectComposite()),
      m_pItem(new wxCustomDataObject(wxDataFormat(kEditorDragFormat))), m_pDroppedFiles(new wxFileDataObject())
{
    // True marks the editor's own format as the preferred one when a drag offers both.
    m_pData->Add(m_pItem, true);
    m_pData->Add(m_pDroppedFiles);
    SetDataObject(m_pData);
}

wxDragResult CMainViewDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult def)
{
    // GetData copies the dragged data into the data objects, so they can be read only after it
    // succeeds.
    if (!GetData())
        return wxDragNone;
    if (m_pData->GetReceivedFormat() == m_pItem->GetFormat())
    {
        const auto* bytes = static_cast<const std::uint8_t*>(m_pItem->GetData());
        return DropItemPayload(std::vector<std::uint8_t>(bytes, bytes + m_pItem->GetSize()), x, y, def);
    }
    return OnDropFiles(x, y, m_pDroppedFiles->GetFilenames()) ? def : wxDragNone;
}

wxDragResult CMainViewDropTarget::DropItemPayload(const std::vector<std::uint8_t>& bytes, int x, int y,
                                                  wxDragResult def)
{
    CTxRenderThumbnail* thumbnail = ResolveThumbDrag(bytes, kAnyThumbKind);
    if (thumbnail == nullptr)
        return wxDragNone;
    thumbnail->DropOnView(*this, ThumbPoint{x, y});
    return def;
}

bool CMainViewDropTarget::OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files)
{
    // A shell may name a file twice; each is handled once. Levels and template sets open as the
    // document; any other file is imported at the point by its content, or refused with a message.
    std::set<std::string> seen;
    bool taken = false;
    for (const wxString& file : files)
    {
        const std::string path = file.utf8_string();
        // insert reports false for a path already seen: of a, a and b, the second a is skipped.
        if (path.empty() || !seen.insert(path).second)
            continue;
        if (m_OpenFile && m_OpenFile(path))
        {
            taken = true;
            continue;
        }
        // Called for its effect, not its result: the frame's host keeps the point and ImportModel
        // places the model there.
        m_pHost->PointUnder(x, y);
        const EDropResult result = HandleFileDrop(*m_pHost, path, x, y);
        // One file that was taken is enough; a later refusal does not turn the answer back to
        // false.
        taken = (result != EDropResult::Ignored && result != EDropResult::Refused) || taken;
    }
    return taken;
}

void CMainViewDropTarget::PostItemDrop(const ItemDrop& drop)
{
    // Carried out after the drag loop has ended; the view's queue goes with the view.
    IViewportDropHost* host = m_pHost.get();
    // The drop is captured by value because the caller's object may be gone when the queue runs.
    m_View.CallAfter([host, drop] { HandleItemDrop(*host, drop.text, drop.x, drop.y); });
}

bool CMainViewDropTarget::PickWorldPoint(int x, int y, float point[3])
{
    WorldPick pick;
    // On a miss the caller's point is left unwritten.
    const bool hit = m_View.PickWorldPoint(x, y, pick) == 0;
    if (hit)
    {
        point[0] = pick.point.x;
        point[1] = pick.point.y;
        point[2] = pick.point.z;
    }
    return hit;
}

} // namespace editor
