// The in-game widgets that hold more than one value: the one-line or multi-line edit field, the
// drop-down list and the multi-column list.
#pragma once

#include <memory>
#include <vector>

#include "TxoWnd.h"

// Game command posted by a list whose selected row changed; its payload's first pointer field is
// the list.
constexpr int TXO_CMD_LIST_SELECTION = 47;

class TX_API CTxoEditWnd : public CTxoWnd
{
public:
    CTxoEditWnd(const CZelString& text, const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module);

    int IsTabStop() const override { return 1; }
    // Characters 128-255 are ignored; Backspace removes the last character; Enter adds a line
    // break (multi-line) or moves the focus to the module's next tab stop; Tab and Escape change
    // nothing; any other character is appended within the length limit. A key that makes the
    // text (with its caret) overflow the box is undone.
    void OnCharDown(unsigned char c, EZelKeyboardState state) override;
    void Render() override;

    CZelString GetText() const { return m_strText; }
    void SetText(const CZelString& text) { m_strText = text; }
    // -1 = no limit.
    void SetMaxLength(int length) { m_nMaxLength = length; }
    void SetMultiLine(int multiLine) { m_bMultiLine = multiLine; }
    int GetTextFlags() const { return m_nTextFlags; }
    void SetTextFlags(int flags) { m_nTextFlags = flags; }
    // The print flags the text is laid out with: vertically centred when one-line, and completed
    // with centring where a group has no bit.
    int GetEffectiveTextFlags() const;
    // The layout box in window coordinates.
    VBox GetTextBox() const;

private:
    bool MayAdd() const;
    // 1 when the text plus the caret, laid out as drawn, is taller than the box (a one-line field
    // lower than its font's line: than one line).
    int Overflows();

    CZelString m_strText;
    int m_nMaxLength = -1;
    int m_bMultiLine = 0;
    int m_nTextFlags = TXO_TEXT_LEFT | TXO_TEXT_TOP | TXO_TEXT_WRAP;
};

class TX_API CTxoComboWnd : public CTxoWnd
{
public:
    // Registers for non-client mouse tracking for its whole life, to hear clicks on its open list
    // (which hangs below its rectangle).
    CTxoComboWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module);

    // A click on the widget opens or closes the list; a click elsewhere while open selects the
    // item under the cursor (if any) and closes it.
    void OnMouseBtnDown(EZelMouseButton button, int x, int y) override;
    void Render() override;

    void ResetContent();
    // -1 appends; the text is copied.
    void InsertString(const CZelString& text, int index);
    int GetCount() const { return static_cast<int>(m_Items.size()); }
    int GetCurSel() const { return m_nCurSel; }
    // An index out of range selects nothing.
    void SetCurSel(int index);
    // Empty when out of range.
    CZelString GetItemText(int index) const;
    int FindString(const CZelString& text) const;
    void SelectString(const CZelString& text) { SetCurSel(FindString(text)); }
    const Color4& GetColor() const { return m_Color; }
    void SetColor(const Color4& colour) { m_Color = colour; }
    int GetDropped() const { return m_bOpen; }
    void SetDropped(int open) { m_bOpen = open; }

    // The open list's item under the cursor, or -1.
    int GetItemUnderCursor() const;
    // Items shown when open (no scrolling), and the centre of shown item i.
    static constexpr int kMaxShownItems = 15;
    static float ItemCentreY(int index);

private:
    int ShownCount() const;

    std::vector<CZelString> m_Items;
    int m_nCurSel = -1;
    int m_bOpen = 0;
    Color4 m_Color{0.0f, 0.0f, 0.0f, 1.0f};
};

// One row of a list: cells of a text and a number, one per column.
class TX_API CTxoListRow
{
public:
    // Each reading or writing first appends empty cells until the index exists.
    CZelString GetCellText(int index);
    void SetCellText(int index, const CZelString& text);
    int GetCellData(int index);
    void SetCellData(int index, int data);
    int GetCellCount() const { return static_cast<int>(m_Cells.size()); }

private:
    struct Cell
    {
        CZelString text;
        int data = 0;
    };
    Cell& At(int index);

    std::vector<Cell> m_Cells;
};

class TX_API CTxoListWnd : public CTxoWnd
{
public:
    CTxoListWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module);

    void OnMouseMove(int x, int y) override;
    // A click on a row other than the selected one selects it and posts TXO_CMD_LIST_SELECTION.
    void OnMouseBtnDown(EZelMouseButton button, int x, int y) override;
    void Render() override;

    // Width as a fraction of the list's width.
    void AddColumn(float width) { m_Columns.push_back(width); }
    CTxoListRow* AddRow();
    CTxoListRow* GetRow(int index) const;
    int GetRowCount() const { return static_cast<int>(m_Rows.size()); }
    CTxoListRow* GetSelectedRow() const { return m_pSelected; }
    void SetSelectedRow(CTxoListRow* row) { m_pSelected = row; }
    CTxoListRow* GetHotRow() const { return m_pHot; }
    void DeleteAllRows();
    void DeleteAll();
    CTxoListRow* GetRowUnderCursor() const;

protected:
    // Posts the selection command; its payload names the list.
    virtual void PostSelectionChanged();

private:
    std::vector<std::unique_ptr<CTxoListRow>> m_Rows;
    std::vector<float> m_Columns;
    float m_fRowWidth = 1.94f;
    float m_fRowHeight = 0.2f;
    float m_fLeft = -0.97f;
    float m_fTop = 0.97f;
    CTxoListRow* m_pSelected = nullptr;
    CTxoListRow* m_pHot = nullptr;
};
