// The code edit control's bookkeeping, apart from its widget: the comment markers and keywords a
// dialog registers with their colours, the kind of the last edit and the range it concerned, and
// the whole lines a change touched. The widget reports each change before it happens
// (OnBeforeChange) and after (OnChanged). Interface thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "CTxTreeModel.h"

namespace editor
{
// The last edit's kind.
enum ECodeEditKind
{
    kEditNone = 0,
    kEditOther = 1,
    kEditTyped = 2, // a typed character or a replaced selection
    kEditDeleteKey = 3,
    kEditBackspace = 4,
    kEditCut = 5,
    kEditPaste = 6,
    kEditMove = 7, // a paste straight after a cut: text moved by dragging
};

// What causes a change.
enum class ECodeEditCause
{
    Character,
    ReplaceSelection,
    BackspaceKey,
    DeleteKey,
    OtherKey,
    Cut,
    Paste,
    CharacterFormat, // a colour change: its range is not remembered
    Other,
};

struct TxTextRange
{
    std::size_t start;
    std::size_t end;
};

class CTxCodeEditModel
{
public:
    // A duplicate becomes a second entry (lookups find the first).
    void AddKeyword(const std::string& text, TxColor color);
    void AddCommentMarker(const std::string& text, TxColor color);
    std::size_t GetKeywordCount() const { return m_Keywords.size(); }
    // The first length characters of text looked up ignoring case; the entry's colour on a match.
    bool IsKeyword(const char* text, std::size_t length, TxColor& color) const;
    bool IsCommentMarker(const char* text, std::size_t length, TxColor& color) const;

    // Before a change: its cause and the range it concerns.
    void OnBeforeChange(ECodeEditCause cause, TxTextRange range);
    // After it: the whole lines it touched in the new text (from the start of the first line to the
    // start of the line after the last, or the end of the text), with the selection as it now is.
    // The kind goes back to none.
    TxTextRange OnChanged(const std::string& text, TxTextRange selection);

    int GetLastEditKind() const { return m_nKind; }
    TxTextRange GetRememberedRange() const { return m_Remembered; }

    // The zero-based line of a character position.
    static int LineOf(const std::string& text, std::size_t position);

private:
    struct Element
    {
        std::string text;
        TxColor color;
    };
    static bool Find(const std::vector<Element>& list, const char* text, std::size_t length, TxColor& color);

    std::vector<Element> m_Keywords;
    std::vector<Element> m_CommentMarkers;
    int m_nKind = kEditNone;
    TxTextRange m_Remembered{0, 0};
};

} // namespace editor
