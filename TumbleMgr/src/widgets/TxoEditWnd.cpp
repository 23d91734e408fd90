#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TxoLists.h"
#include "zelGameModule.h"
#include "zelTime.h"
#include "zelVContext.h"
#include "zelVRasterTextParams.h"

namespace
{
constexpr unsigned char kBackspace = 8;
constexpr unsigned char kTab = 9;
constexpr unsigned char kEnter = 13;
constexpr unsigned char kEscape = 27;
// Characters from here up are not typed into fields.
constexpr unsigned char kFirstIgnored = 128;
// The caret blinks on for one half second and off for the next.
constexpr std::uint64_t kCaretHalfPeriodMs = 500;
constexpr int kVerticalGroup = TXO_TEXT_BOTTOM | TXO_TEXT_VCENTRE | TXO_TEXT_TOP;
constexpr int kHorizontalGroup = TXO_TEXT_LEFT | TXO_TEXT_HCENTRE;
constexpr float kTextInset = 0.96f;
constexpr float kTextDepth = -0.8f;

// The model-view matrix of a window's render bracket (column-major): centre and half sizes.
void BracketMatrix(const CTxoWnd& window, float out[16])
{
    VDouble a{-1.0f, -1.0f};
    VDouble b{1.0f, 1.0f};
    window.ClientToScreen(a);
    window.ClientToScreen(b);
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = (b.x - a.x) * 0.5f;
    out[5] = (b.y - a.y) * 0.5f;
    out[10] = 1.0f;
    out[12] = (a.x + b.x) * 0.5f;
    out[13] = (a.y + b.y) * 0.5f;
    out[15] = 1.0f;
}
// A point under the bracket matrix, in pixels of a render area of the size given (rows from the
// top), depth 0 to 1.
VTriple ToPixels(const VTriple& point, const float bracket[16], int width, int height)
{
    const float x = bracket[0] * point.x + bracket[12];
    const float y = bracket[5] * point.y + bracket[13];
    return VTriple{(x + 1.0f) * 0.5f * float(width), (1.0f - y) * 0.5f * float(height), (point.z + 1.0f) * 0.5f};
}
} // namespace

CTxoEditWnd::CTxoEditWnd(const CZelString& text, const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module)
    : CTxoWnd(rect, parent, module), m_strText(text)
{
}

int CTxoEditWnd::GetEffectiveTextFlags() const
{
    int flags = m_nTextFlags;
    if (!m_bMultiLine)
        flags = (flags & ~kVerticalGroup) | TXO_TEXT_VCENTRE;
    if ((flags & kHorizontalGroup) == 0)
        flags |= TXO_TEXT_HCENTRE;
    if ((flags & kVerticalGroup) == 0)
        flags |= TXO_TEXT_VCENTRE;
    return flags;
}

VBox CTxoEditWnd::GetTextBox() const
{
    return VBox{{-kTextInset, -1.0f, kTextDepth}, {kTextInset, 1.0f, kTextDepth}};
}

bool CTxoEditWnd::MayAdd() const
{
    return m_nMaxLength == -1 || m_strText.GetLength() < m_nMaxLength;
}

void CTxoEditWnd::OnCharDown(unsigned char c, EZelKeyboardState /*state*/)
{
    if (c >= kFirstIgnored)
        return;
    const int before = m_strText.GetLength();
    if (c == kBackspace)
    {
        if (before > 0)
            m_strText = m_strText.Left(before - 1);
    }
    else if (c == kTab || c == kEscape)
    {
    }
    else if (c == kEnter)
    {
        if (m_bMultiLine)
        {
            if (MayAdd())
                m_strText += '\n';
        }
        else if (CZelGameModule* module = GetModule())
        {
            module->SetWindowFocus(module->GetNextWnd(this, 1));
        }
    }
    else if (MayAdd())
    {
        m_strText += static_cast<char>(c);
    }
    if (m_strText.GetLength() > before && Overflows())
        m_strText = m_strText.Left(before);
}

int CTxoEditWnd::Overflows()
{
    if (GetVideoEngine() == nullptr)
        return 0;
    CZelVContext* context = gfxGetContext();
    if (context == nullptr)
        return 0;
    // The text box in window pixels as drawing places it: the window's bracket over the whole
    // render area. The context's viewport is not used: input comes between frames, when the last
    // drawing (a thumbnail, a preview) may have left any viewport behind.
    float modelView[16];
    BracketMatrix(*this, modelView);
    const VBox box = GetTextBox();
    CZelGameModule* module = GetModule();
    const int width = module != nullptr ? module->GetRenderWidth() : 0;
    const int height = module != nullptr ? module->GetRenderHeight() : 0;
    if (width <= 0 || height <= 0)
        return 0;
    const VTriple a = ToPixels(box.min, modelView, width, height);
    const VTriple b = ToPixels(box.max, modelView, width, height);
    const auto laidOutHeight = [&](const CZelString& text)
    {
        const int length = text.GetLength();
        std::vector<char> bytes(offsetof(zelVideoNamespace::_RASTER_TEXT_PARAMS, szText) + length + 1);
        auto* params = reinterpret_cast<zelVideoNamespace::_RASTER_TEXT_PARAMS*>(bytes.data());
        params->dwFlags = static_cast<ZELDWORD>(GetEffectiveTextFlags());
        params->x1 = a.x < b.x ? a.x : b.x;
        params->x2 = a.x < b.x ? b.x : a.x;
        params->y1 = a.y < b.y ? a.y : b.y;
        params->y2 = a.y < b.y ? b.y : a.y;
        params->z1 = a.z;
        params->z2 = b.z;
        params->xScale = context->GetFontXScale();
        params->yScale = context->GetFontYScale();
        std::memcpy(params->szText, text.GetString(), static_cast<std::size_t>(length) + 1);
        VDouble size{0.0f, 0.0f};
        context->CalculateTextSize(context->GetFont(), params, size, nullptr);
        return size.y;
    };
    // A field lower than a line of its font still holds one line (drawn centred over it): the text
    // overflows when it needs more room than the box or a single line, whichever is more.
    const float boxHeight = a.y < b.y ? b.y - a.y : a.y - b.y;
    const float room = std::max(boxHeight, laidOutHeight(CZelString("_")));
    return laidOutHeight(m_strText + CZelString("_")) > room ? 1 : 0;
}

void CTxoEditWnd::Render()
{
    if (!GetVisible())
        return;
    BeginRender();
    gfxEnableLighting(0);
    gfxMaterial(nullptr);
    SetColour(GetBackColor());
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    gfxDrawRectangle(-1.0f, -1.0f, 1.0f, 1.0f, 0.0f);
    SetColour(1.0f, 1.0f, 1.0f, 1.0f);
    gfxGetContext()->DrawFrame(VDouble{-1.0f, -1.0f}, VDouble{1.0f, 1.0f}, -0.1f);
    CZelString shown = m_strText;
    const bool focused = GetModule() != nullptr && GetModule()->GetWindowFocus() == this;
    if (focused && (zelGetTimeElapsed() / kCaretHalfPeriodMs) % 2 == 1)
        shown += '_';
    SetColour(1.0f, 1.0f, 1.0f, 1.0f);
    gfxGetContext()->Print(GetTextBox(), shown.GetString(), GetEffectiveTextFlags());
    gfxFlush("edit");
    EndRender();
}
