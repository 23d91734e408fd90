// The main view's drop target. It takes the editor's own drag format (a thumbnail of this run,
// asked to drop itself on the view; it answers with an item drop the view carries out after the
// drag has ended) and desktop files (each path once, handed to the frame's file opener). Foreign
// or malformed data changes nothing. The host that carries the item drops out is the target's.
// Interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dnd.h>

#include "ThumbMessages.h"
#include "ViewportDrops.h"

namespace editor
{
class CEditorView;

class CMainViewDropTarget : public wxFileDropTarget, public IThumbDropView
{
public:
    // True when the file was taken (the opener runs on after the drop has ended).
    using FileOpener = std::function<bool(const std::string& path)>;
    CMainViewDropTarget(CEditorView& view, std::unique_ptr<IViewportDropHost> host, FileOpener openFile);

    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override;
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;
    // The editor's drag payload at a client point: the thumbnail it names drops itself.
    wxDragResult DropItemPayload(const std::vector<std::uint8_t>& bytes, int x, int y, wxDragResult def);

    // IThumbDropView
    void PostItemDrop(const ItemDrop& drop) override;
    bool PickWorldPoint(int x, int y, float point[3]) override;

private:
    CEditorView& m_View;
    std::unique_ptr<IViewportDropHost> m_pHost;
    FileOpener m_OpenFile;
    wxDataObjectComposite* m_pData;    // the target's (set as its data object)
    wxCustomDataObject* m_pItem;       // owned by m_pData
    wxFileDataObject* m_pDroppedFiles; // owned by m_pData
};

} // namespace editor
