/*
 * Keeps a list of entries shown one page at a time, with arrows to turn the page and a footer
 * giving its number. The owner sets the layout, loads the materials, feeds in mouse events and
 * calls the two render methods under its own matrix. HitTest records the hovered entry, and a left
 * press copies that into the selection. Both are indexes into the whole list, not the page, with
 * -1 for none.
 */
#include "TxoPagedList.h"

#include <cstdio>

#include "TxResources.h"
#include "zelGameModule.h"
#include "zelVContext.h"
#include "zelVMaterial.h"

namespace
{
constexpr std::uint32_t kArrowResource = 245; // "SURFACE"
constexpr std::uint32_t kMarkResource = 303;  // "PNG"
constexpr int kPictureLoadOption = 4;
constexpr float kFontScale = 0.04f;
constexpr float kRowPitch = 1.2f;
constexpr float kPi = 3.14159265358979f;

// The edges do not count, and r must have x1 below x2 and y1 below y2, or nothing is inside.
bool StrictlyInside(const VRectangle& r, float x, float y)
{
    return x > r.x1 && x < r.x2 && y > r.y1 && y < r.y2;
}

// Saves the font scales and the state, and sets the list's text size; undone on leaving.
class ListTextScope
{
public:
    explicit ListTextScope(CZelVContext* context)
        : m_pContext(context), m_fX(context->GetFontXScale()), m_fY(context->GetFontYScale())
    {
        context->SetFontXScale(kFontScale);
        context->SetFontYScale(kFontScale);
        context->PushState();
    }
    ~ListTextScope()
    {
        // Reverse order of the constructor: the state was pushed after the scales were changed, so
        // it is popped before they are put back.
        m_pContext->PopState();
        m_pContext->SetFontXScale(m_fX);
        m_pContext->SetFontYScale(m_fY);
    }
    ListTextScope(const ListTextScope&) = delete;
    ListTextScope& operator=(const ListTextScope&) = delete;

private:
    CZelVContext* m_pContext;
    float m_fX;
    float m_fY;
};

void PrintInBox(CZelVContext* context, float x1, float y1, float x2, float y2, float z, const char* text)
{
    context->Print(VBox{{x1, y1, z}, {x2, y2, z}}, text, 0x80);
}

void PictureState(CZelVContext* context, CZelVMaterial* material)
{
    context->SetMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1, 1, 1, 1);
    context->SrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    context->DstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    context->SetMaterial(material);
}
} // namespace

CTxoPagedList::CTxoPagedList() = default;

CTxoPagedList::~CTxoPagedList()
{
    Clear();
}

// These rectangles and the row height serve only the mouse tests, in viewport coordinates. Drawing
// uses its own fixed numbers under the owner's matrix, so the owner has to keep the two in line.
void CTxoPagedList::SetLayout(const VRectangle& previousArrow, const VRectangle& nextArrow, const VRectangle& list,
                              float rowHeight)
{
    m_PrevArrow = previousArrow;
    m_NextArrow = nextArrow;
    m_List = list;
    m_fRowHeight = rowHeight;
}

// The null tests make repeated calls harmless and let the pictures be loaded again after Destroy.
void CTxoPagedList::LoadMaterials()
{
    if (m_pArrow == nullptr)
        m_pArrow = LoadResourceMaterial(kArrowResource, "SURFACE", nullptr, TXMATERIAL_PNG, kPictureLoadOption);
    if (m_pMark == nullptr)
        m_pMark = LoadResourceMaterial(kMarkResource, "PNG", nullptr, TXMATERIAL_PNG, kPictureLoadOption);
}

// Releases the materials as well as the entries; the destructor only clears the entries, so the
// owner calls this first. The pointers are nulled, so a second call releases nothing twice.
void CTxoPagedList::Destroy()
{
    if (m_pArrow != nullptr)
        m_pArrow->Release();
    if (m_pMark != nullptr)
        m_pMark->Release();
    m_pArrow = nullptr;
    m_pMark = nullptr;
    Clear();
}

void CTxoPagedList::Clear()
{
    m_Entries.clear();
    m_nPage = 0;
    m_nSelected = -1;
    m_nHovered = -1;
}

CTxoPagedListEntry* CTxoPagedList::AddEntry(const CZelString& key, const CZelString& label1, const CZelString& label2)
{
    auto entry = std::make_unique<CTxoPagedListEntry>();
    entry->key = key;
    entry->label1 = label1;
    entry->label2 = label2;
    m_Entries.push_back(std::move(entry));
    // The entry stays owned by the list; its address holds while others are added, until Clear.
    return m_Entries.back().get();
}

void CTxoPagedList::SetPage(int page)
{
    const int pages = GetPageCount();
    // Wraps in both directions. The remainder of a negative number is negative in C++, hence the
    // added term: with 3 pages, -1 gives 2 and 3 gives 0.
    m_nPage = ((page % pages) + pages) % pages;
}

int CTxoPagedList::GetPageCount() const
{
    const int count = GetEntryCount();
    // Rounds up: 21 entries at 10 per page make 3 pages, 20 make 2. An empty list still counts as
    // one page, so the callers' remainder by the page count never divides by zero.
    const int pages = count / m_nPerPage + (count % m_nPerPage != 0 ? 1 : 0);
    return pages > 0 ? pages : 1;
}

CTxoPagedListEntry* CTxoPagedList::EntryAt(int index) const
{
    if (index < 0 || index >= GetEntryCount())
        return nullptr;
    return m_Entries[static_cast<std::size_t>(index)].get();
}

void CTxoPagedList::HitTest(CZelGameModule* screen, int x, int y)
{
    m_nHovered = -1;
    if (screen == nullptr || m_fRowHeight <= 0.0f)
        return;
    const float vx = screen->ScreenToViewportX(x);
    const float vy = screen->ScreenToViewportY(y);
    if (!(m_List.x1 <= vx && vx < m_List.x2 && m_List.y1 < vy && vy <= m_List.y2))
        return;
    // Rows count down from the list's top edge. With y2 at 1.0, a row height of 0.25 and vy at
    // 0.4, 2.4 truncates to row 2; on page 1 with 10 per page that is entry 12.
    const int row = static_cast<int>((m_List.y2 - vy) / m_fRowHeight);
    const int index = m_nPage * m_nPerPage + row;
    // The row test keeps a list area taller than one page from reaching entries of the next page.
    if (row < m_nPerPage && index < GetEntryCount())
        m_nHovered = index;
}

void CTxoPagedList::OnMouseBtnDown(CZelGameModule* screen, int button, int x, int y)
{
    if (button != 0 || screen == nullptr)
        return;
    const float vx = screen->ScreenToViewportX(x);
    const float vy = screen->ScreenToViewportY(y);
    const int pages = GetPageCount();
    if (StrictlyInside(m_PrevArrow, vx, vy))
        m_nPage = (m_nPage + pages - 1) % pages;
    else if (StrictlyInside(m_NextArrow, vx, vy))
        m_nPage = (m_nPage + 1) % pages;
    // Takes the hover left by the last HitTest, so a press with nothing hovered clears the
    // selection, and this also runs after an arrow turned the page.
    m_nSelected = m_nHovered;
}

void CTxoPagedList::RenderEntries(CZelVContext* context)
{
    ListTextScope scope(context);
    for (int j = 0; j < m_nPerPage; ++j)
    {
        const int index = m_nPage * m_nPerPage + j;
        if (index >= GetEntryCount())
            break;
        const CTxoPagedListEntry& entry = *m_Entries[static_cast<std::size_t>(index)];
        context->PushMatrix();
        // Each row starts 1.2 units below the one before, so the third is at -2.4. The matrix
        // pushed per row keeps the offsets from adding up.
        context->Translate(0.0f, -kRowPitch * static_cast<float>(j), 0.0f);
        if (index == m_nSelected || index == m_nHovered)
        {
            // The selected colour wins when the entry is also hovered.
            if (index == m_nSelected)
                context->SetMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.5f, 0.5f, 1.0f, 1.0f);
            else
                context->SetMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 0.5f, 1.0f);
            context->DrawChamferedRectangle(VDouble{-0.4f, 1.0f}, VDouble{22.5f, -0.1f}, 0.0f, 0.3f, 0.3f);
        }
        context->SetMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, 1.0f);
        PrintInBox(context, 0.0f, 0.0f, 10.0f, 1.1f, 0.05f, entry.label1.GetString());
        PrintInBox(context, 14.0f, 0.0f, 24.0f, 1.1f, 0.05f, entry.label2.GetString());
        if (entry.mark != 0)
        {
            // Confines the picture's material and blending to the mark, so the next row's text is
            // not drawn with them.
            context->PushState();
            PictureState(context, m_pMark);
            context->DrawRectangle(-1.6f, 0.0f, -0.5f, 1.1f, 0.05f);
            context->PopState();
        }
        context->PopMatrix();
    }
}

void CTxoPagedList::RenderFooter(CZelVContext* context)
{
    ListTextScope scope(context);
    char text[64];
    std::snprintf(text, sizeof text, "Page %d of %d", m_nPage + 1, GetPageCount());
    context->SetMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, 1.0f);
    PrintInBox(context, 0.0f, 0.0f, 10.0f, 1.1f, 0.0f, text);
    // A single page has nothing to turn to, so the arrows are left out.
    if (GetPageCount() <= 1)
        return;
    PictureState(context, m_pArrow);
    context->DrawRectangle(-2.75f, -0.3f, -1.25f, 1.4f, 0.0f);
    // The same picture turned half a turn: it lands at x 6.75 to 8.25. The turn stays inside the
    // footer, so the owner's drawing after it is not turned.
    context->PushMatrix();
    context->Rotate(kPi, 0.0f, 0.0f, 1.0f);
    context->DrawRectangle(-8.25f, -1.4f, -6.75f, 0.3f, 0.0f);
    context->PopMatrix();
}
