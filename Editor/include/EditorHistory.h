// The edit history's pieces: undo entries (CUndoRedo and its kinds), the named transaction that
// groups them, and the bounded stack of transactions. The document (CEditorDoc) opens, fills and
// closes transactions and runs undo and redo.
//
// An entry never keeps a world object from one run to the next: it stores references (object name,
// parrot name, checkpoint key, domino id, group id) and resolves them against the set it runs on
// each time, since other entries delete objects and make new ones in their place. A reference
// that no longer resolves is skipped.
//
// A transaction undoes its entries newest first and redoes them oldest first; selection entries
// run last either way, after the entries that make or remove the objects they select. So two
// entries on one object undo to the state before both, not to the state between them.
//
// Everything here runs on the interface thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CEditorObjectStore.h"
#include "TxProperty.h"

class CTxBasicDominoSet;
class CTxWorldObject;
class CTxWorldObjectGroup;

namespace editor
{

class CEditorDoc;

// The kinds the editor iterates as the selection, and the kinds it looks up by name.
constexpr std::uint32_t kEditorSelectableKinds = 0x7F923AFu;
constexpr std::uint32_t kEditorNamedKinds = 0x7BA22AEu;
constexpr std::uint32_t kHintCheckpoint = 0x100u;
constexpr std::uint32_t kHintParrot = 0x400000u;

// What an entry runs against: the set, and how the focus object is set (views follow it).
struct HistoryContext
{
    CEditorDoc* doc = nullptr; // creation and deletion entries do nothing without one
    CTxBasicDominoSet* set = nullptr;
    std::function<CTxWorldObject*()> getFocus;
    std::function<void(CTxWorldObject*)> setFocus;
    // Set by an undone deletion for the entries after it in the same run: maps a domino id taken
    // before the deletion to the id that domino has now (survivors moved down, the deleted ones
    // pasted back in new slots).
    std::function<std::int32_t(std::int32_t)>* remapDomino = nullptr;
};

// Stable references to objects and groups.
struct ObjectReferences
{
    std::vector<std::string> objectNames;
    std::vector<std::string> parrotNames;
    std::vector<unsigned char> checkpointKeys;
    std::vector<std::int32_t> dominoIds;
    std::vector<std::int32_t> groupIds;

    void AddObject(CTxWorldObject* object);
    void AddGroup(const CTxWorldObjectGroup* group);
    std::size_t GetCount() const;
    void Clear();
    // Object names, then domino ids, parrot names, checkpoint keys; unresolved ones skipped.
    std::vector<CTxWorldObject*> ResolveObjects(CTxBasicDominoSet* set) const;
    // The set's ordinary group of each id, else its template group; none is made.
    std::vector<CTxWorldObjectGroup*> ResolveGroups(CTxBasicDominoSet* set) const;
};

class CUndoRedo
{
public:
    virtual ~CUndoRedo() = default;
    // The number of objects the change affects.
    virtual int GetObjectCount() const { return static_cast<int>(m_Refs.GetCount()); }
    virtual void Undo(const HistoryContext& context) = 0;
    virtual void Redo(const HistoryContext& context) = 0;
    // Selection entries run after the others.
    virtual bool IsSelection() const { return false; }

    ObjectReferences& References() { return m_Refs; }

protected:
    ObjectReferences m_Refs;
};

// A property set on (or, with an empty value, removed from) objects or groups.
class CUndoRedo_Property : public CUndoRedo
{
public:
    CUndoRedo_Property(const std::vector<CTxWorldObject*>& objects, const CTxProperty& property);
    CUndoRedo_Property(const std::vector<CTxWorldObjectGroup*>& groups, const CTxProperty& property);
    void Undo(const HistoryContext& context) override;
    void Redo(const HistoryContext& context) override;
    std::size_t GetOldValueCount() const { return m_OldValues.size(); }

private:
    CTxProperty m_New;
    std::vector<CTxProperty> m_OldValues; // one per resolved object, then per group; empty value: absent
};

// The selection and focus object before and after a change.
class CUndoRedo_Selection : public CUndoRedo
{
public:
    // Captures the current selection and focus as the state before.
    explicit CUndoRedo_Selection(const HistoryContext& context);
    // Captures the state after (the base references, counted by GetObjectCount).
    void CaptureSelection(const HistoryContext& context);
    void Undo(const HistoryContext& context) override;
    void Redo(const HistoryContext& context) override;
    bool IsSelection() const override { return true; }

    enum class FocusKind
    {
        None = 0,
        Object = 1,
        Parrot = 2,
        Checkpoint = 3,
        Domino = 4,
    };
    struct Focus
    {
        FocusKind kind = FocusKind::None;
        std::string text;
    };

private:
    static Focus Capture(const HistoryContext& context, ObjectReferences& into);
    static void Apply(const HistoryContext& context, const ObjectReferences& refs, const Focus& focus);

    ObjectReferences m_Before;
    Focus m_FocusBefore;
    Focus m_FocusAfter;
};

// A topple link between two dominoes made (removed false) or cut (removed true).
class CUndoRedo_ToppleConnect : public CUndoRedo
{
public:
    CUndoRedo_ToppleConnect(std::int32_t first, std::int32_t second, bool removed);
    void Undo(const HistoryContext& context) override;
    void Redo(const HistoryContext& context) override;

private:
    void Link(const HistoryContext& context, bool add) const;
    bool m_bRemoved;
};

// A delta matrix applied to objects (dominoes transformed, others given matrix x delta).
class CUndoRedo_Transform : public CUndoRedo
{
public:
    CUndoRedo_Transform(const std::vector<CTxWorldObject*>& objects, const float delta[16], int transformType,
                        int flag);
    void Undo(const HistoryContext& context) override;
    void Redo(const HistoryContext& context) override;

private:
    void Apply(const HistoryContext& context, const float matrix[16]) const;
    int m_nType;
    int m_nFlag;
    float m_Inverse[16];
    float m_Delta[16];
};

// One object's matrix, or one of its texture matrices, before and after.
class CUndoRedo_SetMatrix : public CUndoRedo
{
public:
    CUndoRedo_SetMatrix(CTxWorldObject* object, const float after[16], int flag);
    void Undo(const HistoryContext& context) override;
    void Redo(const HistoryContext& context) override;

private:
    void Apply(const HistoryContext& context, const float* matrix) const;
    int m_nFlag;
    float m_Before[16];
    float m_After[16];
};

class CUndoRedo_SetTextureMatrix : public CUndoRedo
{
public:
    CUndoRedo_SetTextureMatrix(CTxWorldObject* object, const float after[16], unsigned long index);
    void Undo(const HistoryContext& context) override;
    void Redo(const HistoryContext& context) override;

private:
    void Apply(const HistoryContext& context, const float* matrix) const;
    unsigned long m_nIndex;
    float m_Before[16];
    float m_After[16];
};

// Objects created (deleted false) or deleted (true). Its objects are either live in the level
// or stored as copies, never both: undoing a deletion pastes the copies back at their places (new
// objects), redoing it deletes those again; a creation the other way round.
class CUndoRedo_WorldObjects : public CUndoRedo
{
public:
    // Created objects are listed as live; deleted ones are copied into the store at once (the
    // document then deletes them itself).
    CUndoRedo_WorldObjects(const std::vector<CTxWorldObject*>& objects, bool deleted);
    int GetObjectCount() const override { return static_cast<int>(m_Stored.GetCount() + m_Live.size()); }
    void Undo(const HistoryContext& context) override;
    void Redo(const HistoryContext& context) override;
    const std::vector<CTxWorldObject*>& GetLive() const { return m_Live; }

private:
    void Remove(const HistoryContext& context);
    void Restore(const HistoryContext& context);

    CEditorObjectStore m_Stored;
    std::vector<CTxWorldObject*> m_Live;          // objects of the level, no references held
    std::vector<std::int32_t> m_DeletedDominoIds; // ids before the deletion, in group order
    bool m_bDeleted;
};

class CUndoRedoTransaction
{
public:
    explicit CUndoRedoTransaction(const std::string& name) : m_Name(name) {}
    // Takes the entry; returns it.
    CUndoRedo* AddEntry(std::unique_ptr<CUndoRedo> entry);
    int Nest() { return ++m_nNesting; }
    int Unnest() { return --m_nNesting; }
    int GetObjectCount() const;
    // Newest first, selection entries last.
    void Undo(const HistoryContext& context);
    // Oldest first, selection entries last.
    void Redo(const HistoryContext& context);
    const std::string& GetName() const { return m_Name; }
    std::size_t GetEntryCount() const { return m_Entries.size(); }

private:
    std::string m_Name;
    std::vector<std::unique_ptr<CUndoRedo>> m_Entries;
    int m_nNesting = 1;
};

// The bound comes from "MaxUndoRedoStackSize" in the system settings' "Editor" section
// (default 50); above 500 (unsigned, so negatives too) gives 500, and 0 gives 1.
constexpr std::uint32_t kDefaultUndoBound = 50;
constexpr std::uint32_t kMaxUndoBound = 500;
std::uint32_t ReadUndoBound();

class CUndoRedoStack
{
public:
    CUndoRedoStack() : m_nBound(ReadUndoBound()) {}
    // Drops the oldest first when full.
    void Push(std::unique_ptr<CUndoRedoTransaction> transaction);
    std::unique_ptr<CUndoRedoTransaction> Pop();
    CUndoRedoTransaction* Peek() const { return m_Items.empty() ? nullptr : m_Items.back().get(); }
    int GetCount() const { return static_cast<int>(m_Items.size()); }
    std::uint32_t GetBound() const { return m_nBound; }
    void Clear() { m_Items.clear(); }

private:
    std::deque<std::unique_ptr<CUndoRedoTransaction>> m_Items; // front: oldest
    std::uint32_t m_nBound;
};

} // namespace editor
