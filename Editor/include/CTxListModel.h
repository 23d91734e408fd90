// The plain and picture lists of the sidebar sheets and dialogs, apart from their widgets: rows of
// texts (one per column), per-row text and background colours kept by row index (positions, not
// items: inserting or deleting rows does not move them), one selected row or none, and what the
// list tells its parent. The picture list adds one picture of a fixed size per row (material
// lists): 24-bit pixels stretched to that size, or a resource picture kept as it is stored.
// The widgets over these (CTxListCtrl, CTxBitmapListCtrl) only draw and forward clicks.
// Interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CTxTreeModel.h"

namespace editor
{

// One notification for the list's parent: which, and the row and column it concerns (-1 when
// none), with the edited text of WM_TXLIST_ENDEDIT.
struct TxListNotification
{
    ETxListNotify message;
    int row = -1;
    int column = -1;
    std::string text;
};

// A picture as 24-bit pixels in red, green, blue order, rows top down.
struct TxPicture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    bool IsEmpty() const { return rgb.empty(); }
};

// A 24-bit device-independent bitmap (header, then rows bottom up or top down, each padded to
// four bytes) as a picture; empty for anything else, for sizes the bytes do not hold, and for
// sides over kMaxPictureSide.
constexpr int kMaxPictureSide = 4096;
TxPicture DecodeDib24(const unsigned char* bytes, std::size_t size);

class CTxListModel
{
public:
    using Notify = std::function<void(const TxListNotification&)>;

    explicit CTxListModel(int columns = 1);
    virtual ~CTxListModel() = default;
    CTxListModel(const CTxListModel&) = delete;
    CTxListModel& operator=(const CTxListModel&) = delete;

    // The parent's receiver; without one (no parent window) nothing is told.
    void SetNotify(Notify notify) { m_Notify = std::move(notify); }
    // Told when rows come or go or one row's look changes (the widget redraws).
    void SetChanged(std::function<void()> changed) { m_Changed = std::move(changed); }

    int GetColumnCount() const { return m_nColumns; }
    int GetRowCount() const { return static_cast<int>(m_Rows.size()); }
    // Appends a row with its column-0 text; its index.
    int AddRow(const std::string& text);
    // Empty for a row or column outside the list.
    const std::string& GetItemText(int row, int column) const;
    void SetItemText(int row, int column, const std::string& text);
    // Removes every row (the colour maps stay, as positions).
    virtual void DeleteAllItems();

    void SetRowBackColor(int row, TxColor color);
    void SetRowTextColor(int row, TxColor color);
    // Forgets every text colour; the background colours stay.
    void ClearRowTextColors();
    std::optional<TxColor> GetRowBackColor(int row) const;
    std::optional<TxColor> GetRowTextColor(int row) const;

    // The selected row, -1 for none.
    int GetSelectedRow() const { return m_nSelected; }
    // Selects that row only (-1 or a row outside the list: none); the row count. Each row whose
    // selection changed is told to the parent (OnItemChanged).
    int SelectRow(int row);
    // A row's state changed: the plain list tells WM_TXLIST_NOTIFY, the picture list
    // WM_TXLIST_ITEMCHANGED.
    virtual void OnItemChanged(int row) const { Tell(WM_TXLIST_NOTIFY, row); }

    // A click on a row: selected, then WM_TXLIST_NOTIFY.
    void OnClick(int row, int column);
    // An in-place edit of a cell ended: WM_TXLIST_ENDEDIT with the row and the text (the column is
    // not passed on).
    void EndEdit(int row, int column, const std::string& text);

protected:
    void Tell(ETxListNotify message, int row, int column = -1, const std::string& text = {}) const;
    void Changed() const;

private:
    int m_nColumns;
    std::vector<std::vector<std::string>> m_Rows;
    std::map<int, TxColor> m_BackColors;
    std::map<int, TxColor> m_TextColors;
    int m_nSelected = -1;
    Notify m_Notify;
    std::function<void()> m_Changed;
};

class CTxBitmapListModel : public CTxListModel
{
public:
    // Pictures of that size (each side at least 1 and at most kMaxPictureSide); one column,
    // "Material".
    CTxBitmapListModel(int pictureWidth, int pictureHeight);

    int GetPictureWidth() const { return m_nWidth; }
    int GetPictureHeight() const { return m_nHeight; }

    // A row of the text whose picture comes from the pixels (SetItemPixels); what that answers.
    bool AddPixelsItem(int width, int height, int bitsPerPixel, const std::uint8_t* pixels, std::size_t size,
                       const std::string& text);
    // A row of the text whose picture is the stored picture as it is (not scaled); false and no
    // picture for an empty one.
    bool AddPictureItem(const TxPicture& picture, const std::string& text);
    // The row's picture from pixels (rows top down, red, green, blue, no padding) stretched to the
    // picture size by averaging the source pixels each target pixel covers. Other depths, sizes
    // the bytes do not hold, or a row outside the list leave the slot empty: false.
    bool SetItemPixels(int row, int width, int height, int bitsPerPixel, const std::uint8_t* pixels, std::size_t size);
    bool SetItemPicture(int row, const TxPicture& picture);
    // The row's picture; empty when it has none.
    const TxPicture& GetItemPicture(int row) const;

    void DeleteAllItems() override;

    // The widget's events, told to the parent as they are.
    void OnBeginDrag(int row) const { Tell(WM_TXLIST_BEGINDRAG, row); }
    void OnItemDoubleClick(int row) const { Tell(WM_TXLIST_ITEMDBLCLK, row); }
    void OnItemChanged(int row) const override { Tell(WM_TXLIST_ITEMCHANGED, row); }
    void OnRightClick(int row) const { Tell(WM_TXLIST_RCLICK, row); }

private:
    void EnsurePictureSlots();

    int m_nWidth;
    int m_nHeight;
    std::vector<TxPicture> m_Pictures; // by row
};

} // namespace editor
