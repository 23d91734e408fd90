// The thumbnail window's logic, free of any toolkit: the grid of rendered pictures under category
// headers that the sidebar tabs, the content managers and the toy box page show. It keeps the
// layout (scale, rows, headers, scroll), the hover, the one selection, the drop decisions and the
// parent notices; it draws through the video engine into whatever render context the toolkit
// window made current. The toolkit window (src/app/thumbs) hands it sizes, pointer moves, button
// presses, scroll codes, drags and paints, and turns its notices into events.
//
// Layout: categories in key order (the empty name first) from y 10, each a 40-pixel header (0 in
// the toy-box kind) and its thumbnails' rows 10 pixels below it; thumbnails are 20·s × 25·s with
// gaps 3·s+5 across and 2·s+5 down for the scale s (1..10). A row holds as many thumbnails as fit
// with a right margin of at least one gap. The layout goes stale on any change (scale, filter,
// size, header toggle, item change, drop) and is rebuilt from the content at the next paint or
// lookup; the rebuild deletes every category and thumbnail, so thumbnail pointers (selection,
// owner tags, notice arguments) last until then only. The selection follows the item's name
// through a rebuild and becomes null, without a notice, when the item is gone.
//
// Interface thread only. Nothing is cached between paints: a paint redraws the visible headers and
// thumbnails and skips the rest.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CTxRenderThumbnail.h"
#include "IThumbHost.h"
#include "ThumbMessages.h"

class CTxContentPack;
class CZelVContext;
class CZelVFont;
class CZelVMaterial;

namespace editor
{

// The window's fixed metrics (pixels).
constexpr int kThumbTopMargin = 10;
constexpr int kThumbHeaderHeight = 40;
constexpr int kThumbGapBelowHeader = 10;
constexpr int kThumbLabelBand = 18;
constexpr int kThumbMinScale = 1;
constexpr int kThumbMaxScale = 10;
constexpr int kThumbDefaultScale = 4;
// Labels are drawn from this scale up.
constexpr int kThumbLabelScale = 3;

// Scroll codes of a vertical scroll bar (the toolkit maps its own onto these).
enum class EThumbScroll : int
{
    LineUp = 0,
    LineDown = 1,
    PageUp = 2,
    PageDown = 3,
    ThumbPosition = 4,
    ThumbTrack = 5,
    Top = 6,
    Bottom = 7,
};

// The drop answers of a drag over the window.
enum class EThumbDropEffect
{
    None = 0,
    Copy = 1,
    Move = 2,
};

// What a drop brings: the editor's drag payload when the data offered one, and file names from the
// desktop (the toolkit's file list), both possibly absent.
struct ThumbDropData
{
    std::optional<std::vector<std::uint8_t>> payload;
    std::vector<std::string> files;
};

// One popup menu entry; command 0 is a separator.
struct ThumbMenuEntry
{
    int command = 0;
    std::string text;
};

class CTxThumbRenderWnd
{
public:
    // hasScrollBar: the host gave a scroll bar; without one the window never scrolls.
    CTxThumbRenderWnd(IThumbParent& parent, IThumbHost& host, EThumbKind kind, bool hasScrollBar);
    virtual ~CTxThumbRenderWnd();
    CTxThumbRenderWnd(const CTxThumbRenderWnd&) = delete;
    CTxThumbRenderWnd& operator=(const CTxThumbRenderWnd&) = delete;

    EThumbKind GetKind() const { return m_kind; }
    IThumbParent& GetParent() const { return m_parent; }
    IThumbHost& GetHost() const { return m_host; }

    // --- the kind's operations ---
    virtual std::unique_ptr<CTxRenderCategory> CreateCategory();
    // The category names of the pack for this kind in key order, or nothing (no map).
    virtual std::optional<std::vector<std::string>> GetCategories(CTxContentPack* pack);
    CTxRenderCategory* FindCategory(const std::string& name) const;
    virtual int IsCategoryExpanded(const std::string& name);
    virtual void SetCategoryExpanded(const std::string& name, int open);
    virtual OpenCategoryMap& GetExpandedCategories();
    // How many of the pack's items of the category pass the filter (case-sensitive).
    virtual int CountCategoryItems(CTxContentPack* pack, const std::string& category);
    // Makes the thumbnails of every open category.
    virtual void Populate();
    virtual void AddCategoryItems(CTxContentPack* pack, const std::string& category);
    // Loads the font and materials; the context gets the window's light.
    virtual void CreateDeviceObjects(CZelVContext& context);
    virtual void ReleaseDeviceObjects();
    bool HasDeviceObjects() const { return m_bDeviceObjects; }

    // --- the host's operations ---
    void SetThumbnailScale(int scale);
    int GetThumbnailScale() const { return m_nScale; }
    void InvalidateLayout() { m_bLayoutValid = false; }
    bool IsLayoutValid() const { return m_bLayoutValid; }
    void SetFilterText(const std::string& text);
    const std::string& GetFilterText() const { return m_filter; }
    void HandleVScroll(EThumbScroll code, int position);
    // Draws a frame into the current context (nothing before CreateDeviceObjects); device is the
    // window's device handed to the context's EndRender (null: none).
    void RenderThumbnails(CZelVContext& context, void* device = nullptr);
    void Reload();
    // Nothing while the layout is valid.
    void RebuildLayout();
    // Case-insensitive; no notice. Null (and no selection) when none matches.
    CTxRenderThumbnail* SelectThumbnailByName(const std::string& name);
    void EnsureMaterialVisible(const zelGUID& guid);
    bool IsEmpty() const;
    CTxRenderThumbnail* GetFirstThumbnail();
    CTxRenderThumbnail* FindThumbnailByGUID(const zelGUID& guid) const;
    void SetCategoryHoverHighlight(bool on) { m_bHoverHighlight = on; }
    void SetShowHeaders(bool on) { m_bShowHeaders = on; }
    void SetHeaderHeight(int height) { m_nHeaderHeight = height; }

    // --- input from the toolkit window ---
    void OnSize(int width, int height);
    // Pointer in client coordinates.
    void UpdateHover(int x, int y);
    virtual void OnLeftDown();
    virtual void OnRightDown();
    // The popup menu of the last right press (empty: none), and its commands.
    virtual std::vector<ThumbMenuEntry> GetContextMenu() { return {}; }
    virtual void OnCommand(int) {}

    // --- drops (the toolkit's drop target calls these; handlers are callable directly) ---
    virtual EThumbDropEffect OnDragEnter(int x, int y);
    virtual EThumbDropEffect OnDragOver(int x, int y);
    void OnDragLeave() { m_bDragOver = false; }
    // Does the kind's work, then ends the drag; true when the drop was taken.
    bool OnDrop(const ThumbDropData& data, int x, int y);
    bool IsDragOver() const { return m_bDragOver; }

    // --- state ---
    int GetThumbWidth() const { return 20 * m_nScale; }
    int GetThumbHeight() const { return 25 * m_nScale; }
    int GetGapX() const { return 3 * m_nScale + 5; }
    int GetGapY() const { return 2 * m_nScale + 5; }
    int GetHeaderHeight() const { return m_nHeaderHeight; }
    int GetLabelBand() const { return m_nScale >= kThumbLabelScale ? kThumbLabelBand : 0; }
    int GetClientWidth() const { return m_nClientWidth; }
    int GetClientHeight() const { return m_nClientHeight; }
    int GetScrollPosition() const { return m_nScroll; }
    int GetScrollMax() const { return m_nScrollMax; }
    int GetScrollPage() const { return m_nScrollPage; }
    int GetContentHeight() const { return m_nContentHeight; }
    const std::vector<CTxRenderCategory*>& GetCategoryList() const { return m_categoryOrder; }
    CTxRenderThumbnail* GetSelected() const { return m_pSelected; }
    CTxRenderThumbnail* GetHot() const { return m_pHot; }
    CTxRenderCategory* GetHoveredCategory() const { return m_pHoverCategory; }
    CTxRenderCategory* GetHoveredHeader() const { return m_pHoverHeader; }
    CZelVMaterial* GetMarkerMaterial() const { return m_pMarker; }
    CZelVMaterial* GetButtonMaterial() const { return m_pButton; }

    // The active level's own pack holds an item of this kind with that name (the own-content test).
    virtual bool IsOwnContent(const std::string&) const { return false; }

protected:
    // Adds the category when none of that name exists; the category.
    CTxRenderCategory* AddCategory(const std::string& name);
    // Gives a new thumbnail its place in the category, tells the parent (unless told not to) and
    // adds it.
    void PlaceThumbnail(CTxRenderCategory& category, std::unique_ptr<CTxRenderThumbnail> thumbnail,
                        bool notifyParent = true);
    // The kind's share of a drop: its payload (resolved) and files, with the category under the
    // pointer (may be null) and the drop point.
    virtual void DropPayload(CTxRenderThumbnail*, CTxRenderCategory*, ThumbPoint) {}
    virtual void DropFiles(const std::vector<std::string>&, CTxRenderCategory*) {}
    // The kinds a drop on this window accepts.
    virtual std::uint32_t AcceptedDropKinds() const { return ThumbKindBit(m_kind); }
    // Selection changes that the kinds' commands make.
    void SetSelected(CTxRenderThumbnail* thumbnail) { m_pSelected = thumbnail; }
    void ClearHot() { m_pHot = nullptr; }
    // The selected thumbnail's item was deleted: the parent is told first, then hot and selection go.
    void ForgetDeletedSelection();
    // Whether a popup may open now: outside in-editor play, with a thumbnail under the pointer.
    bool CanOpenMenu() const;
    void BeginDrag();

private:
    void ClearLayout();
    void AddAllCategories();
    void AddPackCategories(CTxContentPack* pack);
    void PlaceCategories(const std::string& keepName);
    void UpdateScrollRange();
    void ToggleCategory(CTxRenderCategory& category);
    void PaintCategory(CZelVContext& context, CTxRenderCategory& category);
    void PaintThumbnail(CZelVContext& context, CTxRenderThumbnail& thumbnail);
    void PaintLabels(CZelVContext& context);
    void HighlightRect(CZelVContext& context, const CTxRenderThumbnail& thumbnail, float r, float g, float b, float a);

    IThumbParent& m_parent;
    IThumbHost& m_host;
    EThumbKind m_kind;
    bool m_bScrollBar;

    std::map<std::string, std::unique_ptr<CTxRenderCategory>> m_categories; // key order = display
    std::vector<CTxRenderCategory*> m_categoryOrder;                        // creation order
    int m_nScale = kThumbDefaultScale;
    CZelVFont* m_pFont = nullptr;       // one reference
    CZelVMaterial* m_pMarker = nullptr; // one reference
    CZelVMaterial* m_pButton = nullptr; // one reference
    CTxRenderThumbnail* m_pSelected = nullptr;
    CTxRenderThumbnail* m_pHot = nullptr;
    CTxRenderCategory* m_pHoverCategory = nullptr;
    CTxRenderCategory* m_pHoverHeader = nullptr;
    int m_nPointerX = -1;
    int m_nPointerY = -1;
    bool m_bLayoutValid = false;
    bool m_bRebuilding = false;
    bool m_bHoverHighlight = false;
    bool m_bShowHeaders = true;
    int m_nClientWidth = 0;
    int m_nClientHeight = 0;
    int m_nScroll = 0;
    int m_nScrollMax = 0;
    int m_nScrollPage = 0;
    int m_nContentHeight = 0;
    int m_nHeaderHeight = kThumbHeaderHeight;
    bool m_bDeviceObjects = false;
    std::string m_filter;
    OpenCategoryMap m_ownOpen;
    bool m_bDragOver = false;
    // The labels of the frame being painted, drawn after the pictures.
    struct Label
    {
        std::string text;
        float x;
        float y;
        bool selected;
    };
    std::vector<Label> m_labels;
};

} // namespace editor
