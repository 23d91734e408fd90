/*
 * Fills an HTML page with a set's totals and its lists of shapes and shadow users, writes it to
 * the temp folder, and does both on a background thread behind a window model. FillSummaryTemplate
 * takes the row templates out, walks the objects once and puts the finished rows back;
 * WriteSummaryFile stores the result. CGenerateSummaryModel reports the outcome through its
 * mailbox, which has to be pumped for the window to end. RunSummaryCommand ties these together and
 * shows either the page or an error.
 */
#include "SetSummary.h"

#include <cstdio>
#include <vector>

#include "EditorFolders.h"
#include "EditorShared.h"
#include "IEditorUi.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "zelCheck.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

namespace editor
{
namespace
{
// The markers are HTML comments, so one left unfilled does not show in the page.
constexpr const char* kName = "<!-- Editor_Name -->";
constexpr const char* kAuthor = "<!-- Editor_Author -->";
constexpr const char* kComments = "<!-- Editor_Comments -->";
constexpr const char* kDominoes = "<!-- Editor_Dominoes -->";
constexpr const char* kShapes = "<!-- Editor_Shapes -->";
constexpr const char* kTriangles = "<!-- Editor_Triangles -->";
constexpr const char* kShapeBegin = "<!-- Editor_ShapeList_Begin -->";
constexpr const char* kShapeEnd = "<!-- Editor_ShapeList_End -->";
constexpr const char* kShapeName = "<!-- Editor_Shape_Name -->";
constexpr const char* kShapeGroup = "<!-- Editor_Shape_Group -->";
constexpr const char* kShapeTriangles = "<!-- Editor_Shape_Triangles -->";
constexpr const char* kShadowBegin = "<!-- Editor_ShadowList_Begin -->";
constexpr const char* kShadowEnd = "<!-- Editor_ShadowList_End -->";
constexpr const char* kShadowName = "<!-- Editor_ShadowShape_Name -->";
constexpr const char* kShadowCast = "<!-- Editor_ShadowShape_CastID -->";
constexpr const char* kShadowCapture = "<!-- Editor_ShadowShape_CaptureID -->";
// The world-object kind the summary walks.
constexpr std::uint32_t kWorldObjectKind = 2;
constexpr unsigned kCornersPerTriangle = 3;

// Builds the result in a second string and searches only the old text, so a value that contains
// its own marker is not expanded again.
void ReplaceAll(std::string& text, const std::string& marker, const std::string& value)
{
    if (marker.empty())
        return;
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, from))
    {
        out.append(text, from, at - from);
        out += value;
        from = at + marker.size();
    }
    out.append(text, from, std::string::npos);
    text.swap(out);
}

// The row template between the pair of markers, taken out of the text (the Begin marker stays);
// false, text unchanged, without both markers in order.
bool TakeRowTemplate(std::string& text, const char* begin, const char* end, std::string& row)
{
    const std::size_t first = text.find(begin);
    if (first == std::string::npos)
        return false;
    const std::size_t after = first + std::string(begin).size();
    // The search starts behind the Begin marker, so an End marker standing before it does not
    // count.
    const std::size_t last = text.find(end, after);
    if (last == std::string::npos)
        return false;
    // Copied out before text is rebuilt, as both offsets refer to the old text.
    row = text.substr(after, last - after);
    text = text.substr(0, after) + text.substr(last + std::string(end).size());
    return true;
}

std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}

std::string Number(long long value)
{
    return std::to_string(value);
}

// Two sums, because a shape's row can fall back to all positions while the page's total adds up
// the indexed ones.
struct TriangleCounts
{
    unsigned long long indexed = 0; // positions of partitions whose list has indices
    unsigned long long all = 0;
};

// The object's mesh is the subdivision of its model that bears the object's name; without a model
// or such a part both counts stay 0.
TriangleCounts CountPositions(CTxWorldObject* object)
{
    TriangleCounts counts;
    CZelVModel* model = object->GetModel();
    CZelVSubdivisionInfo* part = model != nullptr ? model->GetSubdivision(object->GetName()) : nullptr;
    for (ZELDWORD p = 0; part != nullptr && p < part->GetPartitionCount(); ++p)
    {
        const CZelVVtx3List_Partition* partition = part->GetPartition(p);
        // A reversed range is skipped, since its difference would become a huge unsigned count.
        if (partition == nullptr || partition->GetEnd() < partition->GetStart())
            continue;
        // The end is exclusive: a partition from 6 to 36 holds 30 positions, which is 10
        // triangles.
        const unsigned long long span = partition->GetEnd() - partition->GetStart();
        counts.all += span;
        const CZelVVtx3List* list = partition->GetVtx3List();
        if (list != nullptr && list->GetIdxCount() != 0)
            counts.indexed += span;
    }
    return counts;
}

std::string FillShapeRow(std::string row, CTxWorldObject* object, const TriangleCounts& counts)
{
    CTxWorldObjectGroup* group = object->GetGroup();
    // Partitions without indices count only when the object has no indexed ones: 30 indexed of 36
    // in all gives 10 triangles, 0 indexed of 36 gives 12.
    const unsigned long long triangles = (counts.indexed != 0 ? counts.indexed : counts.all) / kCornersPerTriangle;
    ReplaceAll(row, kShapeName, EscapeHtml(Text(object->GetName())));
    ReplaceAll(row, kShapeGroup, EscapeHtml(group != nullptr ? Text(group->GetName()) : ""));
    ReplaceAll(row, kShapeTriangles, Number(static_cast<long long>(triangles)));
    return row;
}

// Rows go in after the marker: the latest first, as the generator always placed them.
void InsertAfter(std::string& text, const char* marker, const std::string& rows)
{
    const std::size_t at = text.find(marker);
    if (at != std::string::npos)
        text.insert(at + std::string(marker).size(), rows);
}
} // namespace

// Goes through the text once, character by character, so the ampersand of an entity just written
// is not escaped again. Escaped text holds no opening angle bracket and thus cannot form a marker
// that a later replacement would fill.
std::string EscapeHtml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string FillSummaryTemplate(const std::string& templateText, CTxBasicDominoSet* set, unsigned dominoIndexCount)
{
    std::string text = templateText;
    std::string shapeRow;
    std::string shadowRow;
    // Both templates come out before the page-wide replacements. Without a set the page is
    // returned with these templates removed and its other markers unfilled.
    const bool shapeList = TakeRowTemplate(text, kShapeBegin, kShapeEnd, shapeRow);
    const bool shadowList = TakeRowTemplate(text, kShadowBegin, kShadowEnd, shadowRow);
    if (set == nullptr)
        return text;
    const unsigned long long dominoes = set->GetAllDominoCount();
    ReplaceAll(text, kName, EscapeHtml(Text(set->GetName())));
    ReplaceAll(text, kAuthor, EscapeHtml(Text(set->GetAuthor())));
    ReplaceAll(text, kComments, EscapeHtml(Text(set->GetComments())));
    ReplaceAll(text, kDominoes, Number(static_cast<long long>(dominoes)));

    // Each row is built once and prepended to its list: linear, where inserting each row into
    // the whole page and replacing its markers there grows with the square of the objects.
    std::vector<std::string> shapeRows;
    std::vector<std::string> shadowRows;
    unsigned long long shapes = 0;
    unsigned long long indexedTotal = 0;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = set->GetFirstObject(kWorldObjectKind, iterator); object != nullptr;
         object = set->GetNextObject(iterator))
    {
        // Counted even when the page has no shape list, as the triangle total needs it.
        const TriangleCounts counts = CountPositions(object);
        indexedTotal += counts.indexed;
        ++shapes;
        if (shapeList)
            shapeRows.push_back(FillShapeRow(shapeRow, object, counts));
        const std::string cast = object->GetCastShadowGroups().GetString();
        const std::string capture = object->GetCaptureShadowGroups().GetString();
        // An object gets a shadow row when it has a cast or a capture group; one of the two is
        // enough.
        if (shadowList && (!cast.empty() || !capture.empty()))
        {
            std::string row = shadowRow;
            ReplaceAll(row, kShadowName, EscapeHtml(Text(object->GetName())));
            ReplaceAll(row, kShadowCast, EscapeHtml(cast));
            ReplaceAll(row, kShadowCapture, EscapeHtml(capture));
            shadowRows.push_back(std::move(row));
        }
    }
    std::string shapeBlock;
    // Joined backwards, so objects walked as A, B, C are listed C, B, A.
    for (auto row = shapeRows.rbegin(); row != shapeRows.rend(); ++row)
        shapeBlock += *row;
    std::string shadowBlock;
    for (auto row = shadowRows.rbegin(); row != shadowRows.rend(); ++row)
        shadowBlock += *row;
    InsertAfter(text, kShapeBegin, shapeBlock);
    InsertAfter(text, kShadowBegin, shadowBlock);
    ReplaceAll(text, kShapes, Number(static_cast<long long>(shapes)));
    // The sum is divided once, at the end: 100 dominoes of 36 indices plus 30 indexed positions
    // make 3630 / 3 = 1210 triangles. The domino count is 64-bit, so the product is too.
    ReplaceAll(text, kTriangles,
               Number(static_cast<long long>((dominoes * dominoIndexCount + indexedTotal) / kCornersPerTriangle)));
    return text;
}

std::string GetSummaryPath()
{
    return GetEditorTempPath() + "/" + kSummaryFileName;
}

// Binary mode keeps the line ends as the template has them. The result of closing counts as well,
// because buffered data may fail to reach the disk only then; an empty text gives an empty file
// and success.
bool WriteSummaryFile(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const std::size_t written = text.empty() ? 0 : std::fwrite(text.data(), 1, text.size(), file);
    const bool closed = std::fclose(file) == 0;
    return closed && written == text.size();
}

// ---- the generator window ----

CGenerateSummaryModel::CGenerateSummaryModel(std::shared_ptr<CWorkerMailbox> mailbox, CTxBasicDominoSet* set,
                                             std::string templateText, std::string path)
    : m_Mailbox(std::move(mailbox)), m_pSet(set), m_Template(std::move(templateText)), m_Path(std::move(path))
{
    ZEL_CHECK(m_Mailbox != nullptr, "the summary window needs its mailbox");
}

CGenerateSummaryModel::~CGenerateSummaryModel()
{
    // Closed before the join, so that a result posted late finds the mailbox shut. The join then
    // waits without a limit, since the worker reads the template, set and path through this
    // object.
    m_Mailbox->Close();
    if (m_Worker.joinable())
        m_Worker.join();
}

void CGenerateSummaryModel::Start()
{
    ZEL_CHECK(!m_Worker.joinable(), "the summary window starts its worker once");
    SetCaption(kGeneratingSummaryCaption);
    // The set is walked on the worker, so it must stay alive and unchanged until the page has been
    // filled.
    m_Worker = std::thread([this] {
        // The worker's own copies: the window's fields are read here before anything is posted.
        const std::string text = FillSummaryTemplate(m_Template, m_pSet, CTxDomino::GetIndexCount());
        const bool written = WriteSummaryFile(m_Path, text);
        // The outcome is stored by the posted task, on the thread that pumps the mailbox, and
        // before End. A failed write ends the window too.
        m_Mailbox->Post([this, written] {
            m_bSucceeded = written;
            End();
        });
    });
}

void RunSummaryCommand(CTxBasicDominoSet* set, const std::string& templateText,
                       const std::function<void(CGenerateSummaryModel&)>& runGenerate,
                       const std::function<void(const std::string&)>& showSummary)
{
    CGenerateSummaryModel model(std::make_shared<CWorkerMailbox>(), set, templateText, GetSummaryPath());
    // Has to start the model and see it through to its end, because the outcome is read as soon as
    // this returns.
    runGenerate(model);
    if (model.Succeeded())
    {
        showSummary(model.GetPath());
        return;
    }
    char message[1024];
    // A path too long for the buffer is cut off, and the message stays terminated.
    std::snprintf(message, sizeof(message), kSummaryWriteFailedFormat, model.GetPath().c_str());
    GetEditorUi().MessageBox(message, kEditorTitle, MessageStyle{EMsgButtons::Ok, EMsgIcon::Error});
}

} // namespace editor
