/*
 * Holds the open document, either a level or a machine template set, and carries out loading,
 * saving, deletion, pasting, undo and viewport changes on it. Creating, opening and closing all
 * pass through ResetDocument, after which a load fills m_pLevel or m_pTemplateSet. A recorded edit
 * opens a transaction, adds entries and closes it, which moves it to the undo stack;
 * m_bHistoryBusy stops recording while undo or redo replays one. Change notifications set
 * m_bModified, which SaveModified consults and a successful save clears. The host is told of
 * resets, mode changes and edits, and most paths tolerate its absence.
 */
#include "CEditorDoc.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "EditorFileDialog.h"
#include "EditorSaveFile.h"
#include "EditorSelection.h"
#include "EditorSettings.h"
#include "EditorTools.h"
#include "EditorShared.h"
#include "IEditorUi.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxChunkSet.h"
#include "TxConsole.h"
#include "TxCords.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxMatrix.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "TxMachine.h"
#include "TxResources.h"
#include "TxStream.h"
#include "zelMemory.h"

namespace editor
{
namespace
{
constexpr const char* kNotRecognized = "The file '%s' is not recognized as a valid domino set or machine template set.";
constexpr const char* kReadInPart =
    "The file '%s' could be read only in part. It is opened as a new, untitled level so that saving "
    "does not overwrite the damaged file.";
constexpr const char* kSaveDuringPlay = "You may not save a domino set when active play is in progress.";
constexpr const char* kSaveFailed = "The file '%s' could not be saved: %s.";
constexpr const char* kNothingToSave = "nothing to write";
constexpr const char* kSaveChanges = "Save changes to %s?";
constexpr const char* kUndoneLine = "The action \"%s\" was undone. %d object(s) affected.";
constexpr const char* kRedoneLine = "The action \"%s\" was redone. %d object(s) affected.";
// Kinds whose deletion is not recorded (lights, cords' points and segments, checkpoints and
// their centres, objectives, hints, fly-by and chase points), a checkpoint's centre, a light.
constexpr std::uint32_t kUnrecordedDeletionKinds = 0x6B921A0u;
constexpr std::uint32_t kHintCentre = 0x10000u;
constexpr std::uint32_t kHintLight = 0x20u;
// Rope and wire segments; pulley and wire control points.
constexpr std::uint32_t kCordSegmentKinds = 0x200080u;
constexpr std::uint32_t kCordPointKinds = 0x102000u;
constexpr const char* kDeleteName = "Delete";
constexpr const char* kPasteName = "Paste";
// The editor console's message type of the history's lines.
constexpr int kHistoryLineType = 5;
// A set's load through the core reads its records only (the catalogue flag).
constexpr ZELDWORD kLoadTemplateSet = 8;
// The core's line for a refused or cut record of a level file.
constexpr std::string_view kRefusedPrefix = "Level file '";

std::string Format(const char* format, const std::string& first, const std::string& second = {})
{
    // The first call only measures. The string gets one byte more for the terminator, which is cut
    // off again at the end; a measuring error yields an empty string. Formats with a single %s
    // simply ignore the second argument.
    const int size = std::snprintf(nullptr, 0, format, first.c_str(), second.c_str());
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, first.c_str(), second.c_str());
    text.resize(text.size() - 1);
    return text;
}

void Tell(const std::string& text, EMsgIcon icon)
{
    GetEditorUi().MessageBox(text, kEditorTitle, MessageStyle{EMsgButtons::Ok, icon});
}

// Counts the core's refused-record lines while it lives (a level's load logs them on the thread
// that loads, under the core's console lock).
class CRefusedRecordCounter
{
public:
    CRefusedRecordCounter() : m_pConsole(new CTxConsole("EditorDocumentLoad", &Receive, this))
    {
        // Registered in the body, when both members are initialised: m_nCount is set up after
        // m_pConsole, so a line counted any earlier would be wiped out.
        TumbleMgr_AddConsole(m_pConsole);
    }
    ~CRefusedRecordCounter()
    {
        // Unregistered before the reference is given up, so the core stops delivering lines to
        // this counter while the counter still exists.
        TumbleMgr_RemoveConsole(m_pConsole);
        m_pConsole->Release();
    }
    CRefusedRecordCounter(const CRefusedRecordCounter&) = delete;
    CRefusedRecordCounter& operator=(const CRefusedRecordCounter&) = delete;
    int GetCount() const { return m_nCount.load(); }

private:
    static void Receive(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType type, ETxConMsgPriority,
                        void* param)
    {
        if (format != TX_MSGFMT_TEXT || type != TX_MSG_ERROR || data == nullptr)
            return;
        const auto* text = static_cast<const zelwchar*>(data);
        // The message is wide and the prefix narrow, so they are compared unit by unit. A message
        // shorter than the prefix fails at its terminator, which ends the loop before anything
        // past it is read.
        for (std::size_t i = 0; i < kRefusedPrefix.size(); ++i)
            if (text[i] != static_cast<zelwchar>(kRefusedPrefix[i]))
                return;
        static_cast<CRefusedRecordCounter*>(param)->m_nCount.fetch_add(1);
    }

    CTxConsole* m_pConsole; // one reference, released at the end
    std::atomic<int> m_nCount{0};
};

// The objects with the cords that run through them: the pulley and wire points hanging on them,
// then every segment with an end at one of the points.
std::vector<CTxWorldObject*> WithTheirCords(const std::vector<CTxWorldObject*>& objects)
{
    // The group is a temporary work list that lets the core search for related cords. The list
    // must not be empty, because the world is taken from its first object.
    auto* group = new CTxWorldObjectGroup();
    group->SetWorld(objects.front()->GetWorld());
    for (CTxWorldObject* object : objects)
        group->CTxGroup::AddElement(object);
    // Points have to be in the group before segments are looked for, since segments are found
    // through their end points.
    group->EnsureRelatedPulleyPointsInGroup(0);
    group->EnsureRelatedWirePointsInGroup(0);
    group->EnsureRelatedSegmentsInGroup(0, 0, nullptr);
    std::vector<CTxWorldObject*> widened;
    widened.reserve(group->GetSize());
    for (ZELDWORD i = 0; i < group->GetSize(); ++i)
        if (auto* object = dynamic_cast<CTxWorldObject*>(group->GetElement(i)))
            widened.push_back(object);
    group->Clear(0);
    group->Release();
    return widened;
}

// Cuts the cords of objects about to go: a segment leaves its end points, a control point leaves
// the object it hangs on and every segment it ends, so that nothing left names them.
void CutCords(const std::vector<CTxWorldObject*>& objects)
{
    for (CTxWorldObject* object : objects)
    {
        const std::uint32_t hint = object->GetHint();
        if ((hint & kCordSegmentKinds) != 0)
            if (auto* segment = dynamic_cast<CTxCordSegment*>(object))
            {
                // Both ends are told to forget the segment before its own pointers are cleared;
                // afterwards the ends could no longer be reached from here. A segment may have
                // only one end set, hence the null test.
                for (CTxCordCtrlPoint* end : {segment->GetEndpointA(), segment->GetEndpointB()})
                    if (end != nullptr)
                        end->RemoveRelatedSegment(segment);
                segment->SetEndpointA(nullptr);
                segment->SetEndpointB(nullptr);
            }
        if ((hint & kCordPointKinds) != 0)
            if (auto* point = dynamic_cast<CTxCordCtrlPoint*>(object))
            {
                // The parent is read and told first, because SetParentObject(nullptr) below drops
                // the only link to it.
                if (CTxWorldObject* parent = point->GetParentObject())
                    parent->RemoveRelatedWirePoint(point);
                point->SetParentObject(nullptr);
                point->ClearRelatedSegments(1);
            }
    }
}

void AppendBytes(std::vector<std::uint8_t>& out, const void* bytes, std::size_t size)
{
    const auto* at = static_cast<const std::uint8_t*>(bytes);
    out.insert(out.end(), at, at + size);
}

void AppendStream(std::vector<std::uint8_t>& out, CTxMemoryStream& stream)
{
    // The processed byte count serves as the length written, so this has to be called right after
    // writing, with no rewind in between.
    AppendBytes(out, stream.GetBasePointer(), stream.GetTotalBytesProcessed());
}
} // namespace

CEditorDoc::CEditorDoc(IEditorDocumentHost* host) : m_pHost(host) {}

CEditorDoc::~CEditorDoc()
{
    // The reset calls the host several times, so a host must outlive its document.
    ResetDocument();
}

// ---- life ----

bool CEditorDoc::NewLevel()
{
    ResetDocument();
    m_Path = kUntitledName;
    m_bModified = false;
    // On failure the document stays untitled, without a level, and in the no-document mode that
    // the reset set.
    if (LoadEmptyLevel() != 0)
        return false;
    if (m_pHost != nullptr)
        m_pHost->SetEditorMode(kModeDominoSet);
    EnsureViewport();
    return true;
}

bool CEditorDoc::OnOpenDocument(const std::string& path)
{
    if (m_pHost == nullptr)
        return false;
    ResetDocument();
    // Path and flag are set before the load because LoadPath may override them: an unreadable file
    // leaves the document untitled, and one read only in part leaves it untitled and modified.
    m_Path = path;
    m_bModified = false;
    if (LoadPath(path) != 0)
        return false;
    WriteEditorString(kPreviousFileKey, path.c_str());
    m_pHost->SetEditorMode(m_pTemplateSet != nullptr ? kModeContentPack : kModeDominoSet);
    EnsureViewport();
    return true;
}

void CEditorDoc::OnCloseDocument()
{
    ResetDocument();
    m_Path.clear();
    m_bModified = false;
}

void CEditorDoc::ResetDocument()
{
    // The host hears of the reset first, while the level and its objects still exist, so it can
    // let go of anything it holds on them.
    if (m_pHost != nullptr)
        m_pHost->OnDocumentReset();
    // History entries are built from objects of the level, so they are dropped before the level is
    // destroyed.
    ClearUndoRedo();
    m_Clipboard.Clear();
    if (m_pTemplateSet != nullptr)
    {
        TumbleMgr_DestroyObject(m_pTemplateSet);
        m_pTemplateSet = nullptr;
    }
    if (m_pLevel != nullptr)
    {
        // Play has to stop while the level is still there. The mode still tells what was open,
        // because it is switched to no document only further down.
        if (m_pHost != nullptr && m_pHost->GetEditorMode() == kModeDominoSet)
            m_pHost->StopPlay();
        TumbleMgr_DestroyObject(m_pLevel);
        m_pLevel = nullptr;
    }
    if (m_pHost != nullptr)
        m_pHost->SetEditorMode(kModeNoDocument);
    DeleteViewports();
    m_bThumbnailCamera = false;
    std::memset(m_ThumbnailCamera, 0, sizeof(m_ThumbnailCamera));
}

bool CEditorDoc::SaveModified()
{
    // True means the caller may go on and discard or replace the document: nothing was changed,
    // the user declined to save, or the save succeeded. Cancel, a dismissed file dialog and a
    // failed save all return false.
    if (!m_bModified)
        return true;
    const std::string title = m_Path.empty() ? std::string(kUntitledName) : m_Path;
    const EMsgAnswer answer = GetEditorUi().MessageBox(Format(kSaveChanges, title), kEditorTitle,
                                                       MessageStyle{EMsgButtons::YesNoCancel, EMsgIcon::Warning});
    if (answer == EMsgAnswer::No)
        return true;
    if (answer != EMsgAnswer::Yes)
        return false;
    std::string path = m_Path;
    // An untitled document has no file to write to, so the placeholder name is cleared and the
    // user is asked for a real one.
    if (path.empty() || path == kUntitledName)
    {
        path.clear();
        if (!PromptFileName(path, false, m_pHost != nullptr ? m_pHost->GetEditorMode() : kModeNoDocument))
            return false;
    }
    return OnSaveDocument(path);
}

// ---- loading ----

int CEditorDoc::LoadEmptyLevel()
{
    // Without a host nothing is loaded and success is reported, so m_pLevel can still be null
    // after a successful call.
    return m_pHost != nullptr ? LoadFile(nullptr) : 0;
}

int CEditorDoc::LoadFile(CTxStream* stream)
{
    // Returns 0 on success and 1 otherwise. A null stream stands for an empty level. Finding out
    // the chunk type reads from the stream, which is why it is rewound before the actual load.
    const EDominosetType kind = stream != nullptr ? TumbleMgr_GetStreamChunkType(stream) : TX_DOMINOSET_LEVEL;
    if (stream != nullptr)
        stream->Rewind();
    if (kind == TX_DOMINOSET_LEVEL)
        return LoadLevelStream(stream);
    if (kind != TX_DOMINOSET_MACHINE_TEMPLATE)
        return 1;
    // The host's standard pack is given up before the load, so it stays released even if the load
    // fails; the next level load asks the host for it again.
    if (m_pHost != nullptr)
        m_pHost->ReleaseStandardContentPack();
    CTxObject* loaded = TumbleMgr_Load(stream, stream->GetTotalStreamSize(), nullptr, kLoadTemplateSet);
    auto* set = dynamic_cast<CTxMachineTemplateSet*>(loaded);
    if (set == nullptr)
    {
        // An object of another class has no owner but this method, so it is destroyed here before
        // failure is reported.
        if (loaded != nullptr)
            TumbleMgr_DestroyObject(loaded);
        return 1;
    }
    m_pTemplateSet = set;
    return 0;
}

int CEditorDoc::LoadLevelStream(CTxStream* stream)
{
    CTxMachineTemplateSet* pack = m_pHost != nullptr ? m_pHost->LoadStandardContentPack() : nullptr;
    CTxObject* loaded = nullptr;
    {
        // The braces limit counting to this one load. The count is copied out before the counter
        // unregisters itself, and it is stored even if the load then fails.
        CRefusedRecordCounter refused;
        loaded = TumbleMgr_Load(stream, stream != nullptr ? stream->GetTotalStreamSize() : 0, pack, 0);
        m_nRefusedRecords = refused.GetCount();
    }
    auto* level = dynamic_cast<CTxBasicDominoSet*>(loaded);
    if (level == nullptr)
    {
        if (loaded != nullptr)
            TumbleMgr_DestroyObject(loaded);
        return 1;
    }
    if (stream == nullptr)
        level->SetDefaultProperties();
    // Content that the standard pack also provides is taken out of the level, so the pack must be
    // loaded before the level is.
    if (pack != nullptr)
        level->RemoveMutualContent(pack);
    // The level becomes active and is stored only after every check has passed, so a failed load
    // leaves m_pLevel as it was.
    TumbleMgr_SetActiveDominoSet(level);
    m_pLevel = level;
    return 0;
}

int CEditorDoc::LoadPath(const std::string& path)
{
    if (m_pHost == nullptr)
        return 1;
    CTxFileStream stream(CZelString(path.c_str()), TX_FILESTREAM_READ);
    const bool readable = stream.IsValid() != 0;
    // A file that cannot be opened and one of the wrong kind are treated alike: the user is told,
    // an empty level takes its place, and 0 is returned because there is again a document to show.
    if (!readable || LoadFile(&stream) != 0)
    {
        Tell(Format(kNotRecognized, path), EMsgIcon::Warning);
        LoadEmptyLevel();
        m_Path = kUntitledName;
        return 0;
    }
    // Loading has moved the stream, and the editor's own chunks are looked for among all the
    // top-level chunks, so the walk restarts at the beginning.
    stream.Rewind();
    EditorChunks chunks;
    ReadEditorChunks(stream, chunks);
    for (auto& viewport : chunks.viewports)
        m_Viewports.push_back(std::move(viewport));
    if (chunks.hasThumbnailCamera)
    {
        std::memcpy(m_ThumbnailCamera, chunks.thumbnailCamera, sizeof(m_ThumbnailCamera));
        m_bThumbnailCamera = true;
    }
    // Only a level load writes m_nRefusedRecords. After a template set has been opened it may
    // still hold the count of an earlier level, and the test of m_pLevel keeps that from
    // mattering.
    if (m_pLevel != nullptr && m_nRefusedRecords > 0)
    {
        // Keep the damaged original out of reach of a plain save.
        Tell(Format(kReadInPart, path), EMsgIcon::Warning);
        m_Path = kUntitledName;
        m_bModified = true;
    }
    return 0;
}

void ReadEditorChunks(CTxStream& stream, EditorChunks& out)
{
    // Walks the chunks from the current position, so the caller has to rewind first. Viewport and
    // thumbnail chunks are read; others are stepped over by their size. Whatever was collected
    // before a damaged chunk stays in out.
    const ZELDWORD total = stream.GetTotalStreamSize();
    while (stream.GetTotalBytesProcessed() < total && stream.ReadChunkHeader() != 0)
    {
        const ZELDWORD start = stream.GetTotalBytesProcessed();
        const ZELDWORD size = stream.GetInputChunkDataSize();
        // Compared by subtraction because start + size could wrap around for a huge size and pass
        // the test. Past this check start + size is within the file.
        if (size > total - start)
            return; // a chunk running past the file's end: what came before stays
        const ZELDWORD tag = stream.GetInputChunkTag();
        if (tag == kChunkViewport)
        {
            // An empty chunk still gets one byte, so that data() yields a usable pointer.
            std::vector<std::uint8_t> data(size != 0 ? size : 1);
            const std::string name = stream.GetInputChunkName();
            stream.ReadChunkData(data.data());
            CTxMemoryStream chunk(data.data(), size, 0);
            chunk.SetName(name.c_str());
            out.viewports.push_back(CEditorViewport::Read(chunk, size, name));
        }
        else if (tag == kChunkThumbnailCamera && size == sizeof(out.thumbnailCamera))
        {
            // A thumbnail chunk is read only if its size matches the array exactly, so the read
            // cannot overrun it; any other size is skipped like an unknown chunk.
            stream.ReadChunkData(out.thumbnailCamera);
            out.hasThumbnailCamera = true;
        }
        const ZELDWORD at = stream.GetTotalBytesProcessed();
        // Skips whatever was not read. For a chunk starting at 100 with 40 bytes, an unknown tag
        // leaves the position at 100 and 40 bytes are skipped, while a fully read one is already
        // at 140.
        if (at < start + size)
            stream.FastForward(start + size - at);
        // Anywhere but at the chunk's end, the next header would be read from the middle of some
        // data, so the walk stops.
        if (stream.GetTotalBytesProcessed() != start + size)
            return;
    }
}

// ---- saving ----

std::vector<std::uint8_t> CEditorDoc::SaveToBytes()
{
    // An empty result means failure or no document; OnSaveDocument relies on this to avoid
    // replacing a file with nothing.
    std::vector<std::uint8_t> bytes;
    if (m_pTemplateSet != nullptr)
    {
        CTxMemoryStream stream(0);
        if (m_pTemplateSet->Save(&stream) == 0)
            AppendStream(bytes, stream);
        return bytes; // no editor chunks follow a set
    }
    auto* level = dynamic_cast<CDominoSet*>(m_pLevel);
    if (level == nullptr)
        return bytes;
    void* buffer = nullptr;
    ZELDWORD size = 0;
    CTxMachineTemplateSet* pack = m_pHost != nullptr ? m_pHost->LoadStandardContentPack() : nullptr;
    if (level->SaveToBuffer(&buffer, &size, pack) != 0)
        return bytes;
    AppendBytes(bytes, buffer, size);
    // SaveToBuffer hands over a buffer that the caller must free; its bytes have been copied by
    // now.
    zelFree(buffer);
    // Viewport cameras and the thumbnail camera follow the level's data as further top-level
    // chunks, which is where ReadEditorChunks finds them on opening.
    CTxMemoryStream chunks(0);
    for (const auto& viewport : m_Viewports)
    {
        ChunkSetPtr chunk = viewport->SaveCameras();
        chunks.WriteChunk(chunk.get());
    }
    if (m_bThumbnailCamera)
        chunks.WriteChunk(sizeof(m_ThumbnailCamera), kChunkThumbnailCamera, "", TXVAR_FLOAT, m_ThumbnailCamera);
    AppendStream(bytes, chunks);
    return bytes;
}

bool CEditorDoc::OnSaveDocument(const std::string& path)
{
    if (m_pHost == nullptr)
        return false;
    if (m_pHost->IsPlaying())
    {
        Tell(kSaveDuringPlay, EMsgIcon::Warning);
        return false;
    }
    // The whole document is built in memory before the target file is touched, so a failure to
    // build it leaves the existing file alone.
    const std::vector<std::uint8_t> bytes = SaveToBytes();
    std::optional<std::string> failure;
    if (bytes.empty())
        failure = kNothingToSave;
    else
        failure = ReplaceFileSafely(path, bytes.data(), bytes.size());
    if (failure)
    {
        Tell(Format(kSaveFailed, path, *failure), EMsgIcon::Error);
        return false;
    }
    // Name and flag change only after the file has been written; a failed save leaves the document
    // modified and under its old name.
    m_Path = path;
    m_bModified = false;
    WriteEditorString(kPreviousFileKey, path.c_str());
    return true;
}

// ---- change notification ----

void CEditorDoc::NotifyFrame(std::uint32_t flags)
{
    // The empty list tells the host that no particular objects are named. NotifyObjectsChanged, by
    // contrast, does not call the host for an empty list, though it still marks the document as
    // modified.
    m_bModified = true;
    if (m_pHost != nullptr)
        m_pHost->OnDocumentChanged(flags, {});
}

void CEditorDoc::NotifyObjectsChanged(std::uint32_t flags, const std::vector<CTxWorldObject*>& objects)
{
    m_bModified = true;
    if (m_pHost != nullptr && !objects.empty())
        m_pHost->OnDocumentChanged(flags, objects);
}

void CEditorDoc::NotifyObjectChanged(std::uint32_t flags, CTxWorldObject* object)
{
    NotifyObjectsChanged(flags, std::vector<CTxWorldObject*>{object});
}

void CEditorDoc::NotifySelectionChanged()
{
    // A changed selection is not part of the saved document, so m_bModified is left alone.
    if (m_pHost != nullptr)
        m_pHost->OnDocumentChanged(kChangedSelection, {});
}

// ---- edit history ----

CUndoRedoTransaction* CEditorDoc::BeginTransaction(const std::string& name)
{
    // Null means that undo or redo is running and nothing may be recorded; the caller must then
    // not call EndTransaction. Each call that returned a transaction needs exactly one
    // EndTransaction.
    if (m_bHistoryBusy)
        return nullptr;
    if (m_pOpen != nullptr)
    {
        // A transaction begun inside another joins it and its own name is ignored, so the user
        // undoes both in one step, under the outer name.
        m_pOpen->Nest();
        return m_pOpen.get();
    }
    m_pOpen = std::make_unique<CUndoRedoTransaction>(name);
    return m_pOpen.get();
}

void CEditorDoc::EndTransaction()
{
    // Inner ends only lower the nesting count; the outermost one goes on to file the transaction.
    if (m_pOpen == nullptr || m_pOpen->Unnest() != 0)
        return;
    std::unique_ptr<CUndoRedoTransaction> closed = std::move(m_pOpen);
    // A transaction that affected no objects is discarded here, before it can clear the redo
    // stack.
    if (closed->GetObjectCount() == 0)
        return;
    m_Undo.Push(std::move(closed));
    // A new edit makes the undone ones obsolete, as they were recorded against a state that no
    // longer follows.
    if (!m_bHistoryBusy)
        m_Redo.Clear();
}

CUndoRedo* CEditorDoc::Record(std::unique_ptr<CUndoRedo> entry, bool redo)
{
    // With redo set the entry also performs the edit, and it does so even if nothing is recorded
    // afterwards.
    if (redo)
        entry->Redo(GetHistoryContext());
    // The entry is destroyed when this returns null, so callers have to test the result before
    // using it. A returned pointer belongs to the open transaction.
    if (m_pOpen == nullptr || m_bHistoryBusy)
        return nullptr;
    return m_pOpen->AddEntry(std::move(entry));
}

HistoryContext CEditorDoc::GetHistoryContext() const
{
    HistoryContext context;
    context.doc = const_cast<CEditorDoc*>(this);
    context.set = m_pLevel;
    context.getFocus = [] { return GetFocusObject(); };
    context.setFocus = [](CTxWorldObject* object) { StoreFocusObject(object); };
    return context;
}

void CEditorDoc::Undo()
{
    // Set before anything is replayed and cleared only after the host was notified, so edits made
    // by the entries or by the host in response are not recorded as new ones.
    m_bHistoryBusy = true;
    std::unique_ptr<CUndoRedoTransaction> transaction = m_Undo.Pop();
    if (transaction == nullptr)
    {
        m_bHistoryBusy = false;
        return;
    }
    const HistoryContext context = GetHistoryContext();
    transaction->Undo(context);
    // Name and count are read before the transaction is moved to the redo stack, after which the
    // local pointer is null.
    LogEditorMessage(kHistoryLineType, kUndoneLine, transaction->GetName().c_str(), transaction->GetObjectCount());
    m_Redo.Push(std::move(transaction));
    context.setFocus(GetFocusObject());
    NotifyFrame(kChangedStructure);
    m_bHistoryBusy = false;
}

void CEditorDoc::Redo()
{
    m_bHistoryBusy = true;
    std::unique_ptr<CUndoRedoTransaction> transaction = m_Redo.Pop();
    if (transaction == nullptr)
    {
        m_bHistoryBusy = false;
        return;
    }
    const HistoryContext context = GetHistoryContext();
    transaction->Redo(context);
    LogEditorMessage(kHistoryLineType, kRedoneLine, transaction->GetName().c_str(), transaction->GetObjectCount());
    // Pushed directly and not through EndTransaction, which keeps the remaining redo steps: with A
    // and B undone, redoing A leaves B available.
    m_Undo.Push(std::move(transaction));
    context.setFocus(GetFocusObject());
    NotifyFrame(kChangedStructure);
    m_bHistoryBusy = false;
}

void CEditorDoc::ClearUndoRedo()
{
    m_Undo.Clear();
    m_Redo.Clear();
}

std::string CEditorDoc::GetUndoName() const
{
    return m_Undo.Peek() != nullptr ? m_Undo.Peek()->GetName() : std::string();
}

std::string CEditorDoc::GetRedoName() const
{
    return m_Redo.Peek() != nullptr ? m_Redo.Peek()->GetName() : std::string();
}

// ---- deletion ----

std::vector<CTxWorldObject*> CEditorDoc::GetSelectedObjects() const
{
    // Collected into a list first, so callers can unselect or delete the objects without
    // disturbing the iterator.
    std::vector<CTxWorldObject*> objects;
    if (m_pLevel == nullptr)
        return objects;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = m_pLevel->GetFirstSelectedObject(iterator, kEditorSelectableKinds); object != nullptr;
         object = m_pLevel->GetNextSelectedObject(iterator))
        objects.push_back(object);
    return objects;
}

void CEditorDoc::DeleteObjects(const std::vector<CTxWorldObject*>& objects)
{
    // Cords are cut while all the objects still exist, since this follows pointers between them.
    CutCords(objects);
    // Dominoes resting on a deleted object forget it first.
    const std::unordered_set<CTxWorldObject*> going(objects.begin(), objects.end());
    std::vector<CTxBasicDominoSet*> sets;
    for (CTxWorldObject* object : objects)
        if (object->GetWorld() != nullptr && std::find(sets.begin(), sets.end(), object->GetWorld()) == sets.end())
            sets.push_back(object->GetWorld());
    for (CTxBasicDominoSet* set : sets)
        for (ZELDWORD id = 1; id <= set->GetAllDominoCount(); ++id)
            if (auto* domino = dynamic_cast<CTxDomino*>(set->GetDomino(static_cast<long>(id))))
                if (going.count(domino->GetRestingObject()) != 0)
                    domino->SetRestingObject(nullptr);
    // Dominoes highest id first, so that each leaves from the end of the shared mesh and no block
    // is moved twice; the result is the mesh the removal in any order gives.
    std::vector<CTxWorldObject*> order(objects);
    // Other objects come first, in their given order, then the dominoes: domino 3, a light and
    // domino 7 become light, 7, 3.
    std::stable_sort(order.begin(), order.end(), [](CTxWorldObject* a, CTxWorldObject* b) {
        const bool dominoA = a->IsDomino() != 0;
        const bool dominoB = b->IsDomino() != 0;
        if (dominoA != dominoB)
            return !dominoA;
        return dominoA && a->GetID() > b->GetID();
    });
    // One repartition of each shared mesh after all removals, not one per domino.
    std::vector<int> allowed;
    for (CTxBasicDominoSet* set : sets)
    {
        // Entry i belongs to sets[i]; each set gets back its own earlier setting below, not simply
        // 1.
        allowed.push_back(set->GetCanRepartitionDominoModel());
        set->SetCanRepartitionDominoModel(0);
    }
    std::vector<CTxBasicDominoSet*> meshChanged;
    for (CTxWorldObject* object : order)
    {
        CTxBasicDominoSet* set = object->GetWorld();
        // Focus and selection are dropped before the removal, while the pointer is still good.
        // This also happens for an object without a world, which is then skipped.
        if (GetFocusObject() == object)
            StoreFocusObject(nullptr);
        object->Select(0);
        if (set == nullptr)
            continue;
        if (object->IsDomino() && std::find(meshChanged.begin(), meshChanged.end(), set) == meshChanged.end())
            meshChanged.push_back(set);
        // A centre belongs to its checkpoint, which releases it; everything else leaves its groups,
        // its mesh slot or part, and is released by the level.
        const bool centre = object->GetHint() == kHintCentre;
        set->RemoveWorldObject(object, centre ? 0 : 1, 0);
    }
    // The permission has to be restored before the repartition below, which would otherwise meet
    // the switch still turned off.
    for (std::size_t i = 0; i < sets.size(); ++i)
        sets[i]->SetCanRepartitionDominoModel(allowed[i]);
    for (CTxBasicDominoSet* set : meshChanged)
        set->RepartitionDominoModel();
    if (m_pLevel != nullptr)
    {
        // Circuits and laser beams may have run through removed objects, so their paths are worked
        // out again once all are gone.
        m_pLevel->RecalculateCircuitPaths();
        m_pLevel->RecalculateLaserPaths();
    }
}

void CEditorDoc::DeleteGroup(std::vector<CTxWorldObject*> objects)
{
    // Centres follow their checkpoints.
    auto orphanCentre = [&objects](CTxWorldObject* object) {
        // A centre without its checkpoint in the list is left out: a selected centre alone deletes
        // nothing, while a checkpoint and its centre go together.
        if (object->GetHint() != kHintCentre)
            return false;
        auto* centre = dynamic_cast<CTxCheckpointCenter*>(object);
        CTxWorldObject* checkpoint = centre != nullptr ? centre->GetCheckpoint() : nullptr;
        return std::find(objects.begin(), objects.end(), checkpoint) == objects.end();
    };
    objects.erase(std::remove_if(objects.begin(), objects.end(), orphanCentre), objects.end());
    if (objects.empty())
        return;
    // Widened before the test below, so that one wire hanging on a selected object already makes
    // the whole deletion unrecordable: the point and segment bits are all part of that mask.
    objects = WithTheirCords(objects);
    bool recordable = true;
    bool light = false;
    for (CTxWorldObject* object : objects)
    {
        if ((object->GetHint() & kUnrecordedDeletionKinds) != 0 || object->GetRelatedJointCount() != 0)
            recordable = false;
        if ((object->GetHint() & kHintLight) != 0)
            light = true;
    }
    CUndoRedo_Selection* selection = nullptr;
    // For an unrecordable deletion BeginTransaction is not called at all, and it returns null
    // during undo or redo. Either way recording is false and EndTransaction is skipped below.
    const bool recording = recordable && BeginTransaction(kDeleteName) != nullptr;
    if (recording)
    {
        // Both entries are made before the deletion: the first needs the objects while they exist,
        // the second takes the selection as it was. CaptureSelection adds the state afterwards.
        Record(std::make_unique<CUndoRedo_WorldObjects>(objects, true), false);
        selection = static_cast<CUndoRedo_Selection*>(
            Record(std::make_unique<CUndoRedo_Selection>(GetHistoryContext()), false));
    }
    else if (!m_bHistoryBusy)
        ClearUndoRedo(); // older entries may name dominoes by the ids this renumbers
    DeleteObjects(objects);
    if (selection != nullptr)
        selection->CaptureSelection(GetHistoryContext());
    if (recording)
        EndTransaction();
    if (light)
        TumbleMgr_RefreshActiveEnvironment(1);
    // The objects have already been removed from the level when the host hears of them.
    NotifyObjectsChanged(kChangedRemoved, objects);
}

void CEditorDoc::DeleteSelection()
{
    DeleteGroup(GetSelectedObjects());
}

void CEditorDoc::CutSelection()
{
    // Copying comes first because the deletion leaves nothing selected to copy.
    CopySelection();
    DeleteSelection();
}

// ---- clipboard ----

void CEditorDoc::CopySelection()
{
    m_Clipboard.Store(GetSelectedObjects());
}

std::vector<CTxWorldObject*> CEditorDoc::Paste(const CEditorObjectStore& store, const float* matrix, bool select)
{
    std::vector<CTxWorldObject*> made;
    if (m_pLevel == nullptr || store.IsEmpty())
        return made;
    float placement[16];
    // Without a matrix the copies are made with no extra placement.
    if (matrix != nullptr)
    {
        float low[3];
        float high[3];
        store.GetBounds(low, high);
        float toOrigin[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // Moves the bottom centre of the stored bounds to the origin before the matrix is applied.
        // Bounds from (2, 1, 4) to (6, 5, 8) give a shift of (-4, -1, -6).
        toOrigin[12] = -(low[0] + high[0]) / 2;
        toOrigin[13] = -low[1];
        toOrigin[14] = -(low[2] + high[2]) / 2;
        MatMultiply(toOrigin, matrix, placement);
    }
    made = store.CopyInto(m_pLevel, matrix != nullptr ? placement : nullptr);
    const bool recording = BeginTransaction(kPasteName) != nullptr;
    // The copies already exist, so the entry is recorded without being performed; false marks them
    // as added, where DeleteGroup passes true.
    if (recording)
        Record(std::make_unique<CUndoRedo_WorldObjects>(made, false), false);
    if (select)
    {
        CUndoRedo_Selection* selection = nullptr;
        if (recording)
            selection = static_cast<CUndoRedo_Selection*>(
                Record(std::make_unique<CUndoRedo_Selection>(GetHistoryContext()), false));
        // The pasted objects replace the old selection, and the last one gets the focus. The
        // selection entry above was made before this and is completed after it, so undo can bring
        // the old selection back.
        m_pLevel->UnselectAll();
        for (CTxWorldObject* object : made)
            object->Select(1);
        if (!made.empty())
            StoreFocusObject(made.back());
        if (selection != nullptr)
            selection->CaptureSelection(GetHistoryContext());
    }
    if (recording)
        EndTransaction();
    NotifyObjectsChanged(kChangedAdded, made);
    return made;
}

std::vector<CTxWorldObject*> CEditorDoc::PasteAt(const VTriple& point)
{
    // An identity matrix with the point in its last row, so the copies stand on the point: the
    // bounds (2, 1, 4) to (6, 5, 8) pasted at (10, 0, 10) end up from (8, 0, 8) to (12, 4, 12).
    float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, point.x, point.y, point.z, 1};
    return Paste(m_Clipboard, at, true);
}

// ---- thumbnail camera ----

void CEditorDoc::SetThumbnailCamera(const float matrix[kThumbnailFloats])
{
    // The size comes from the member because an array parameter is only a pointer; the caller must
    // supply kThumbnailFloats values.
    std::memcpy(m_ThumbnailCamera, matrix, sizeof(m_ThumbnailCamera));
    m_bThumbnailCamera = true;
    // This change is not recorded, and the earlier steps are given up with it. The flag set above
    // is what makes SaveToBytes write the camera.
    ClearUndoRedo();
    NotifyFrame(kChangedAdded);
}

// ---- viewports ----

CEditorViewport* CEditorDoc::GetViewport(int index) const
{
    // An index of -1, which stands for no active viewport, is refused here too. The returned
    // pointer stays owned by the document and ends with the viewport.
    if (index < 0 || index >= GetViewportCount())
        return nullptr;
    return m_Viewports[static_cast<std::size_t>(index)].get();
}

void CEditorDoc::SelectViewport(int index)
{
    if (index < 0 || index >= GetViewportCount())
        return;
    m_nActiveViewport = index;
    if (m_pHost != nullptr)
        m_pHost->OnViewportsChanged();
}

CEditorViewport* CEditorDoc::AddViewport(const CEditorViewport* source)
{
    // The number comes from the current count: with two viewports present the new one is "Viewport
    // 3". The active index does not change.
    auto viewport = std::make_unique<CEditorViewport>("Viewport " + std::to_string(GetViewportCount() + 1));
    if (source != nullptr)
        viewport->CopyCamerasFrom(*source);
    m_Viewports.push_back(std::move(viewport));
    if (m_pHost != nullptr)
        m_pHost->OnViewportsChanged();
    return m_Viewports.back().get();
}

void CEditorDoc::RemoveViewport(int index)
{
    if (index < 0 || index >= GetViewportCount())
        return;
    m_Viewports.erase(m_Viewports.begin() + index);
    // Keeps the index on the same viewport after the list has closed up: with 2 active, removing 0
    // makes it 1, and removing 2 itself leaves -1, meaning none.
    if (m_nActiveViewport == index)
        m_nActiveViewport = -1;
    else if (m_nActiveViewport > index)
        --m_nActiveViewport;
    if (m_pHost != nullptr)
        m_pHost->OnViewportsChanged();
}

void CEditorDoc::EnsureViewport()
{
    // Called after a load, which may have brought no viewport chunks, so that there is at least
    // one viewport, each without an active camera is set to index 0, and one viewport is active.
    if (m_Viewports.empty())
        m_Viewports.push_back(std::make_unique<CEditorViewport>("Viewport 1"));
    for (const auto& viewport : m_Viewports)
        if (viewport->GetActiveCamera() == nullptr)
            viewport->SetActiveIndex(0);
    if (m_nActiveViewport < 0)
        m_nActiveViewport = 0;
    if (m_pHost != nullptr)
        m_pHost->OnViewportsChanged();
}

void CEditorDoc::DeleteViewports()
{
    // List and index are reset together, since an old index would point into an empty list. The
    // host is not notified from here.
    m_Viewports.clear();
    m_nActiveViewport = -1;
}

} // namespace editor
