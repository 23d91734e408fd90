// A list of text entries shown one page at a time, with a "Page %d of %d" footer and two arrows
// that turn the pages (the saved-game picker and the custom-puzzle screen).
//
// The owner decides where the list is drawn (it sets the transform before RenderEntries and
// RenderFooter; a row is 1.2 units high there) and where it reacts to the mouse (the rectangles of
// SetLayout, in viewport coordinates: -1 to 1, y up). The list keeps the entries, the page and the
// selected and hovered entries.
#pragma once

#include <memory>
#include <vector>

#include "TxTypes.h"
#include "zelMathTypes.h"
#include "zelString.h"

class CZelGameModule;
class CZelVContext;
class CZelVMaterial;

struct TX_API CTxoPagedListEntry
{
    CZelString key; // the owner's identifier (a file path, say); not drawn
    CZelString label1;
    CZelString label2;
    int mark = 0; // non-zero: a mark picture in front of the row
};

class TX_API CTxoPagedList
{
public:
    CTxoPagedList();
    ~CTxoPagedList();
    CTxoPagedList(const CTxoPagedList&) = delete;
    CTxoPagedList& operator=(const CTxoPagedList&) = delete;

    void SetLayout(const VRectangle& previousArrow, const VRectangle& nextArrow, const VRectangle& list,
                   float rowHeight);
    void SetEntriesPerPage(int count) { m_nPerPage = count > 0 ? count : 1; }
    int GetEntriesPerPage() const { return m_nPerPage; }
    // The arrow (SURFACE 245) and mark (PNG 303) pictures.
    void LoadMaterials();
    // Releases the pictures, then Clear.
    void Destroy();
    // Deletes every entry: page 0, nothing selected or hovered.
    void Clear();
    CTxoPagedListEntry* AddEntry(const CZelString& key, const CZelString& label1, const CZelString& label2);
    int GetEntryCount() const { return static_cast<int>(m_Entries.size()); }
    // At least 1.
    int GetPageCount() const;
    int GetPage() const { return m_nPage; }
    // Turns to the page (wrapped into 0 .. page count - 1), so an owner with its own paging
    // zones shows and selects the same page as the list.
    void SetPage(int page);
    CTxoPagedListEntry* GetSelectedEntry() const { return EntryAt(m_nSelected); }
    CTxoPagedListEntry* GetHoveredEntry() const { return EntryAt(m_nHovered); }
    int GetSelectedIndex() const { return m_nSelected; }
    int GetHoveredIndex() const { return m_nHovered; }

    // The row under the pixel position: inside from the list rectangle's left and top edges,
    // outside at its right and bottom edges.
    void HitTest(CZelGameModule* screen, int x, int y);
    // Button 0 only: an arrow turns the page (wrapping round); every click selects the hovered
    // entry, so a click beside the rows clears the selection.
    void OnMouseBtnDown(CZelGameModule* screen, int button, int x, int y);
    void RenderEntries(CZelVContext* context);
    void RenderFooter(CZelVContext* context);

private:
    CTxoPagedListEntry* EntryAt(int index) const;

    int m_nPerPage = 12;
    int m_nPage = 0;
    int m_nSelected = -1;
    int m_nHovered = -1;
    VRectangle m_PrevArrow{};
    VRectangle m_NextArrow{};
    VRectangle m_List{};
    float m_fRowHeight = 0.0f;
    std::vector<std::unique_ptr<CTxoPagedListEntry>> m_Entries;
    CZelVMaterial* m_pArrow = nullptr;
    CZelVMaterial* m_pMark = nullptr;
};
