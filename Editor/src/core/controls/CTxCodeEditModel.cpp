/*
 * Looks up the colours of keywords and comment markers and works out which whole lines an edit
 * touched. OnBeforeChange has to run before the edit to note its kind and range; OnChanged then
 * combines these with the new text and selection, and clears the kind.
 */
#include "CTxCodeEditModel.h"

#include <algorithm>

namespace editor
{
void CTxCodeEditModel::AddKeyword(const std::string& text, TxColor color)
{
    m_Keywords.push_back({text, color});
}

void CTxCodeEditModel::AddCommentMarker(const std::string& text, TxColor color)
{
    m_CommentMarkers.push_back({text, color});
}

bool CTxCodeEditModel::Find(const std::vector<Element>& list, const char* text, std::size_t length, TxColor& color)
{
    if (text == nullptr)
        return false;
    const std::string word(text, length);
    // The first match wins, ignoring case; without one, color keeps the caller's value.
    for (const Element& element : list)
        if (CompareNoCase(element.text, word) == 0)
        {
            color = element.color;
            return true;
        }
    return false;
}

bool CTxCodeEditModel::IsKeyword(const char* text, std::size_t length, TxColor& color) const
{
    return Find(m_Keywords, text, length, color);
}

bool CTxCodeEditModel::IsCommentMarker(const char* text, std::size_t length, TxColor& color) const
{
    return Find(m_CommentMarkers, text, length, color);
}

void CTxCodeEditModel::OnBeforeChange(ECodeEditCause cause, TxTextRange range)
{
    switch (cause)
    {
    case ECodeEditCause::Character:
    case ECodeEditCause::ReplaceSelection: m_nKind = kEditTyped; break;
    case ECodeEditCause::BackspaceKey: m_nKind = kEditBackspace; break;
    case ECodeEditCause::DeleteKey: m_nKind = kEditDeleteKey; break;
    case ECodeEditCause::Cut: m_nKind = kEditCut; break;
    // OnChanged resets the kind, so a paste still sees kEditCut only when no OnChanged came
    // between: the two then count as one move, and the cut's range stays remembered.
    case ECodeEditCause::Paste: m_nKind = m_nKind == kEditCut ? kEditMove : kEditPaste; break;
    default: m_nKind = kEditOther; break;
    }
    if (cause != ECodeEditCause::CharacterFormat && m_nKind != kEditMove)
        m_Remembered = range;
}

TxTextRange CTxCodeEditModel::OnChanged(const std::string& text, TxTextRange selection)
{
    int kind = m_nKind;
    if (kind == kEditMove && selection.start == selection.end)
        kind = kEditPaste;
    // Other kinds, and a move that leaves a selection, fall back to the whole text.
    TxTextRange changed{0, text.size()};
    if (kind == kEditTyped || kind == kEditPaste)
        changed = {m_Remembered.start, selection.end};
    else if (kind == kEditDeleteKey || kind == kEditBackspace || kind == kEditCut)
        changed = selection;
    m_nKind = kEditNone;

    const std::size_t from = std::min(changed.start, text.size());
    const std::size_t to = std::min(std::max(changed.end, from), text.size());
    // Widens to whole lines: in "ab\ncd\nef" a change at 4 finds the breaks at 2 and 5 and gives 3
    // to 6. Position 0 is handled apart because from - 1 would wrap.
    const std::size_t lineStart = from == 0 ? 0 : text.rfind('\n', from - 1);
    const std::size_t nextLine = text.find('\n', to);
    return {lineStart == std::string::npos || from == 0 ? 0 : lineStart + 1,
            nextLine == std::string::npos ? text.size() : nextLine + 1};
}

int CTxCodeEditModel::LineOf(const std::string& text, std::size_t position)
{
    const std::size_t end = std::min(position, text.size());
    return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

} // namespace editor
