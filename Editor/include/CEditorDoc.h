// The editor's one document: a level (or a machine-template set) opened, edited and saved, with
// the main view's viewports and the thumbnail camera that follow the level in its file. It reaches
// the main frame only through IEditorDocumentHost, and asks and tells the user only through the
// interface service (IEditorUi), so its tests run with a fake frame and scripted answers.
//
// A saved level file: the level's record (0x80000100), one viewport chunk (0x8000020E) per
// viewport in list order, then the thumbnail camera (0x80000250, 16 floats) when one is set.
// Saving replaces the file safely (ReplaceFileSafely): a failed save leaves the file, its backup
// and the document as they were. Everything here runs on the interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CEditorViewport.h"
#include "EditorHistory.h"
#include "TxTypes.h"
#include "zelMathTypes.h"

class CTxBasicDominoSet;
class CTxMachineTemplateSet;
class CTxStream;
class CTxWorldObject;

namespace editor
{

constexpr ZELDWORD kChunkThumbnailCamera = 0x80000250u;
constexpr std::size_t kThumbnailFloats = 16;
// The name a new document has until it is saved.
constexpr const char* kUntitledName = "untitled";
constexpr const char* kPreviousFileKey = "PreviousFile";

// The document-changed flags the frame receives.
constexpr std::uint32_t kChangedProperties = 1;
constexpr std::uint32_t kChangedStructure = 2;
constexpr std::uint32_t kChangedSelection = 4;
constexpr std::uint32_t kChangedAdded = 8;
constexpr std::uint32_t kChangedRemoved = 16;

// The editor's own chunks after a level: viewports in file order and the thumbnail camera.
struct EditorChunks
{
    std::vector<std::unique_ptr<CEditorViewport>> viewports;
    bool hasThumbnailCamera = false;
    float thumbnailCamera[kThumbnailFloats] = {};
};
// Reads every top-level chunk from the stream's position to its end: viewport chunks
// (0x8000020E) and the thumbnail camera (0x80000250 of exactly 64 bytes) are kept, everything
// else (the level's own record included) is passed over. A chunk running past the end stops the
// reading with what came before it.
void ReadEditorChunks(CTxStream& stream, EditorChunks& out);

// The editor modes the frame keeps.
constexpr int kModeNoDocument = 0;

// What the document needs of the main frame.
class IEditorDocumentHost
{
public:
    virtual ~IEditorDocumentHost() = default;
    // The standard content pack, loaded when missing (a level is made and read against it); null
    // when there is none.
    virtual CTxMachineTemplateSet* LoadStandardContentPack() = 0;
    virtual void ReleaseStandardContentPack() = 0;
    virtual int GetEditorMode() = 0;
    virtual void SetEditorMode(int mode) = 0;
    // In-editor play: whether it runs, and ending it (nothing when none runs).
    virtual bool IsPlaying() = 0;
    virtual void StopPlay() = 0;
    // The document is emptied: sidebar cleared, category maps reset, property window closed.
    virtual void OnDocumentReset() = 0;
    // The document-changed message, handled before the call returns; objects is the list of the
    // objects added or removed (possibly empty).
    virtual void OnDocumentChanged(std::uint32_t flags, const std::vector<CTxWorldObject*>& objects) = 0;
    // The viewport list or the active viewport changed.
    virtual void OnViewportsChanged() = 0;
};

class CEditorDoc
{
public:
    // host: not owned, may be null (then opening and saving fail, as without a frame).
    explicit CEditorDoc(IEditorDocumentHost* host);
    ~CEditorDoc();
    CEditorDoc(const CEditorDoc&) = delete;
    CEditorDoc& operator=(const CEditorDoc&) = delete;

    // ---- the document's life ----
    // A new empty level named "untitled"; false when the core cannot make it.
    bool NewLevel();
    // Opens a file: a bad or unreadable one shows a message and leaves an empty level; false
    // only without a host.
    bool OnOpenDocument(const std::string& path);
    // The save; false when refused (play running) or failed (message naming path and reason),
    // with the document still modified.
    bool OnSaveDocument(const std::string& path);
    void OnCloseDocument();
    // Asks whether to save a modified document (Yes, No, Cancel); true when the caller may go on
    // (saved, not saved, or not modified), false on Cancel or a failed save.
    bool SaveModified();
    // Empties the document: no level, no set, no viewports.
    void ResetDocument();

    // Loads a level (kind 2) or a machine-template set (kind 5) from the stream, an empty level for
    // null: 0, or 1 with nothing changed.
    int LoadFile(CTxStream* stream);
    int LoadEmptyLevel();
    // Opens, loads and reads the editor chunks: 0, or 1 only without a host.
    int LoadPath(const std::string& path);
    // The whole file the document saves as (level or set, then the editor chunks); empty when the
    // document holds nothing that can be written.
    std::vector<std::uint8_t> SaveToBytes();

    const std::string& GetPathName() const { return m_Path; }
    // Renames the document without saving (a level opened as an untitled copy).
    void SetPathName(const std::string& path) { m_Path = path; }
    bool IsModified() const { return m_bModified; }
    void SetModified(bool modified = true) { m_bModified = modified; }

    CTxBasicDominoSet* GetLevel() const { return m_pLevel; }
    CTxMachineTemplateSet* GetTemplateSet() const { return m_pTemplateSet; }
    // The number of lines the core refused while the last file was read.
    int GetRefusedRecordCount() const { return m_nRefusedRecords; }

    // ---- change notification ----
    // Marks modified and tells the frame (no list).
    void NotifyFrame(std::uint32_t flags);
    // Marks modified; tells the frame only when the list holds objects.
    void NotifyObjectsChanged(std::uint32_t flags, const std::vector<CTxWorldObject*>& objects);
    void NotifyObjectChanged(std::uint32_t flags, CTxWorldObject* object);
    // Tells the frame (flag 4) without marking modified.
    void NotifySelectionChanged();

    // ---- the edit history ----
    // Opens a transaction or nests into the open one (the name then ignored); null while an undo
    // or redo runs, when nothing may be recorded.
    CUndoRedoTransaction* BeginTransaction(const std::string& name);
    // Closes one level; at the outermost a transaction affecting objects goes on the undo stack
    // (emptying the redo stack), an empty one is dropped.
    void EndTransaction();
    // Hands an entry to the open transaction; without one the entry is dropped (null returned).
    // With redo set the entry makes its change once now, recorded or not.
    CUndoRedo* Record(std::unique_ptr<CUndoRedo> entry, bool redo);
    void Undo();
    void Redo();
    void ClearUndoRedo();
    int GetUndoCount() const { return m_Undo.GetCount(); }
    int GetRedoCount() const { return m_Redo.GetCount(); }
    // The newest transaction's name, "" for an empty stack.
    std::string GetUndoName() const;
    std::string GetRedoName() const;
    bool IsHistoryBusy() const { return m_bHistoryBusy; }
    CUndoRedoTransaction* GetOpenTransaction() const { return m_pOpen.get(); }
    // What entries run against: the document's level and the focus object.
    HistoryContext GetHistoryContext() const;

    // ---- deletion and the clipboard ----
    // Deletes the objects (centres stay unless their checkpoint goes too) with the cords that run
    // through them: the pulley and wire points hanging on them and every segment ending at a
    // deleted point go too, and segments and points left behind lose them. Recorded as "Delete"
    // with the selection unless a member (cords included) is of a kind whose deletion is not
    // recorded or has a joint; an unrecorded deletion empties the history, whose entries may name
    // renumbered dominoes.
    void DeleteGroup(std::vector<CTxWorldObject*> objects);
    void DeleteSelection();
    void CutSelection();
    // Takes the objects out of their levels without recording: cords cut (segments leave their
    // ends, points their parents and segments), unselected, out of the focus, forgotten by dominoes
    // resting on them, removed with their groups and mesh slots; centres are left to their
    // checkpoints.
    void DeleteObjects(const std::vector<CTxWorldObject*>& objects);
    void CopySelection();
    bool IsClipboardEmpty() const { return m_Clipboard.IsEmpty(); }
    const CEditorObjectStore& GetClipboard() const { return m_Clipboard; }
    // Adds copies of the stored objects to the level: with a matrix the bottom centre of their
    // common bounds goes to the matrix's origin. Recorded as "Paste"; with select the copies
    // become the selection and the last one the focus. The copies made.
    std::vector<CTxWorldObject*> Paste(const CEditorObjectStore& store, const float* matrix, bool select);
    // The clipboard pasted with its bottom centre on the point, selected.
    std::vector<CTxWorldObject*> PasteAt(const VTriple& point);
    // The selected objects of the level (the editor's selectable kinds), in level order.
    std::vector<CTxWorldObject*> GetSelectedObjects() const;

    // ---- the thumbnail camera ----
    void SetThumbnailCamera(const float matrix[kThumbnailFloats]);
    bool HasThumbnailCamera() const { return m_bThumbnailCamera; }
    // Cleared, the thumbnail camera stays out of the next save.
    void SetHasThumbnailCamera(bool has) { m_bThumbnailCamera = has; }
    const float* GetThumbnailCamera() const { return m_ThumbnailCamera; }

    // ---- viewports ----
    int GetViewportCount() const { return static_cast<int>(m_Viewports.size()); }
    CEditorViewport* GetViewport(int index) const;
    CEditorViewport* GetActiveViewport() const { return GetViewport(m_nActiveViewport); }
    int GetActiveViewportIndex() const { return m_nActiveViewport; }
    // Indexes outside the list are ignored.
    void SelectViewport(int index);
    // A new viewport "Viewport <n>", its cameras copied from source when given.
    CEditorViewport* AddViewport(const CEditorViewport* source);
    void RemoveViewport(int index);
    // At least one viewport, each with an active camera, one of them active.
    void EnsureViewport();
    void DeleteViewports();

private:
    int LoadLevelStream(CTxStream* stream);
    bool RequireDocumentForOpen();

    IEditorDocumentHost* m_pHost;
    std::string m_Path;
    bool m_bModified = false;
    CTxBasicDominoSet* m_pLevel = nullptr;           // owned (destroyed through the core)
    CTxMachineTemplateSet* m_pTemplateSet = nullptr; // owned (destroyed through the core)
    std::vector<std::unique_ptr<CEditorViewport>> m_Viewports;
    int m_nActiveViewport = -1;
    float m_ThumbnailCamera[kThumbnailFloats] = {};
    bool m_bThumbnailCamera = false;
    int m_nRefusedRecords = 0;
    CUndoRedoStack m_Undo;
    CUndoRedoStack m_Redo;
    std::unique_ptr<CUndoRedoTransaction> m_pOpen;
    bool m_bHistoryBusy = false;
    CEditorObjectStore m_Clipboard;
};

} // namespace editor
