#include "EditorWxShared.h"

#include <string>

#include <wx/colordlg.h>
#include <wx/dc.h>
#include <wx/stc/stc.h>
#include <wx/utils.h>

#include "EditorShared.h"
#include "EditorUtil.h"

namespace editor
{
namespace
{
wxColour FromRgb(std::uint32_t rgb)
{
    return wxColour(static_cast<unsigned char>(rgb & 0xFF), static_cast<unsigned char>((rgb >> 8) & 0xFF),
                    static_cast<unsigned char>((rgb >> 16) & 0xFF));
}

std::uint32_t ToRgb(const wxColour& colour)
{
    return static_cast<std::uint32_t>(colour.Red()) | (static_cast<std::uint32_t>(colour.Green()) << 8) |
           (static_cast<std::uint32_t>(colour.Blue()) << 16);
}

void ApplyKeywords(wxStyledTextCtrl& control, int lexer, int commentStyle, int keywordStyle,
                   const SyntaxKeywords& syntax)
{
    control.SetLexer(lexer);
    std::string words;
    for (const char* word : syntax.keywords)
        words += std::string(words.empty() ? "" : " ") + word;
    control.SetKeyWords(0, words);
    control.StyleSetForeground(commentStyle, FromRgb(syntax.commentColor));
    control.StyleSetForeground(keywordStyle, FromRgb(syntax.keywordColor));
}
} // namespace

int IsPrimaryMouseButtonDown()
{
    return wxGetMouseState().LeftIsDown() ? 1 : 0;
}

int IsSecondaryMouseButtonDown()
{
    return wxGetMouseState().RightIsDown() ? 1 : 0;
}

int IsMiddleMouseButtonDown()
{
    return wxGetMouseState().MiddleIsDown() ? 1 : 0;
}

int IsShiftDown()
{
    return wxGetKeyState(WXK_SHIFT) ? 1 : 0;
}

int ToolkitKeyOf(std::uint32_t storedKey)
{
    constexpr std::uint32_t kStoredShift = 16;
    constexpr std::uint32_t kStoredCtrl = 17;
    constexpr std::uint32_t kStoredAlt = 18;
    switch (storedKey)
    {
    case kStoredShift: return WXK_SHIFT;
    case kStoredCtrl: return WXK_CONTROL;
    case kStoredAlt: return WXK_ALT;
    default: break;
    }
    const bool digit = storedKey >= '0' && storedKey <= '9';
    const bool letter = storedKey >= 'A' && storedKey <= 'Z';
    return digit || letter ? static_cast<int>(storedKey) : 0;
}

bool IsStoredKeyDown(std::uint32_t storedKey)
{
    const int key = ToolkitKeyOf(storedKey);
    return key != 0 && wxGetKeyState(static_cast<wxKeyCode>(key));
}

int IsCtrlDown()
{
    return wxGetKeyState(WXK_CONTROL) ? 1 : 0;
}

int IsAltDown()
{
    return wxGetKeyState(WXK_ALT) ? 1 : 0;
}

std::uint32_t PickColor(wxWindow* owner, std::uint32_t initial)
{
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(FromRgb(initial));
    std::array<std::uint32_t, 16>& custom = GetCustomColors();
    for (int i = 0; i < 16; ++i)
        data.SetCustomColour(i, FromRgb(custom[static_cast<std::size_t>(i)]));
    wxColourDialog dialog(owner, &data);
    if (dialog.ShowModal() != wxID_OK)
        return initial;
    const wxColourData& chosen = dialog.GetColourData();
    for (int i = 0; i < 16; ++i)
        custom[static_cast<std::size_t>(i)] = ToRgb(chosen.GetCustomColour(i));
    return ToRgb(chosen.GetColour());
}

void DrawGradientRect(wxDC& dc, const wxRect& rect, int direction, std::uint32_t from, std::uint32_t to)
{
    const bool horizontal = IsHorizontalGradient(direction);
    const int size = horizontal ? rect.GetWidth() : rect.GetHeight();
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (const GradientBand& band : GetGradientBands(size, direction, from, to))
    {
        if (band.end <= band.start)
            continue;
        dc.SetBrush(wxBrush(FromRgb(band.color)));
        if (horizontal)
            dc.DrawRectangle(rect.GetLeft() + band.start, rect.GetTop(), band.end - band.start, rect.GetHeight());
        else
            dc.DrawRectangle(rect.GetLeft(), rect.GetTop() + band.start, rect.GetWidth(), band.end - band.start);
    }
}

void AddLuaKeywords(wxStyledTextCtrl& control)
{
    ApplyKeywords(control, wxSTC_LEX_LUA, wxSTC_LUA_COMMENTLINE, wxSTC_LUA_WORD, GetLuaKeywords());
}

void AddShaderKeywords(wxStyledTextCtrl& control)
{
    ApplyKeywords(control, wxSTC_LEX_CPP, wxSTC_C_COMMENTLINE, wxSTC_C_WORD, GetShaderKeywords());
}

} // namespace editor
