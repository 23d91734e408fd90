// The base class of every object of the game core: an intrusive reference count, a name of up
// to 255 characters, a forward link for intrusive lists, the linked file it was loaded from, a
// word of object-kind hint bits, and a map of named, typed properties.
//
// The properties are what the editor edits, scripts read and write, level files store and level
// checksums cover. Names are case-sensitive and ordered by their 16-bit code units; every walk
// sees them in that order. Two chunk layouts store them: the property tree (0x80000126, the map's
// nodes in pre-order with their shape) and the single property record (0x80000107).
//
// Objects take no lock: an object, its properties and its walk are used by one thread at a time,
// and only one walk per object is active (starting a walk, or reading or copying properties,
// restarts it). Objects allocate from the core's "TxObject" manager, so an object made in one
// module can be released in another. Accessors that return objects or properties add no
// reference; a returned value pointer stays valid until that property is changed or deleted.
#pragma once

#include <cstddef>

#include "TxTypes.h"

class CTxChunkSet;
class CTxExtensionData;
class CTxLinkedFile;
class CTxProperty;
class CTxStream;
class CTxVariant;
class CZelString;
// Internal to the core: the property map, one of its nodes, and the state of a tree read.
class CTxPropertyMap;
struct TxPropertyNode;
struct TxTreeReadState;

class TX_API CTxObject
{
public:
    CTxObject();
    virtual ~CTxObject();
    CTxObject(const CTxObject&) = delete;
    CTxObject& operator=(const CTxObject&) = delete;

    virtual long AddRef();
    // The release that reaches 0 deletes the object and returns 0.
    virtual long Release();
    virtual long GetRefCount() const;
    // The base answers no command (null).
    virtual CTxVariant* Execute(CTxVariant* value);
    // Copies a name of at most 255 characters; null or longer leaves the name unchanged.
    virtual void SetName(const char* name);
    virtual const char* GetName() const;

    // The stored value of the named live property, or defaultValue itself.
    virtual CTxVariant* GetProperty(const char* name, CTxVariant* defaultValue = nullptr);
    virtual CTxProperty* GetPropertyObject(const char* name);
    // Sets or creates from a whole property (name, display name, category, value).
    virtual void SetProperty(const CTxProperty& property);
    // Sets or creates; OnPropertyChanging may veto or adjust, OnPropertyChanged follows.
    virtual void SetProperty(const char* name, const CTxVariant& value);
    virtual void SetPropertyDisplayName(const char* name, const char* displayName);
    virtual void SetPropertyCategory(const char* name, const CZelString& category);
    // Always 1.
    virtual int DeleteProperty(const char* name);
    virtual void DeleteAllProperties();
    // Replaces every property by deep copies of the source's live properties.
    virtual void CopyPropertyList(CTxObject* source);
    // Non-zero allows the change; adjusted is what SetProperty (name, value) stores.
    virtual int OnPropertyChanging(const char* name, const CTxVariant& newValue, CTxVariant& adjusted);
    virtual void OnPropertyChanged(const char* name, const CTxVariant& value);
    virtual void RefreshBaseProperty(CTxProperty* property);
    virtual CTxObject* GetNext() const;
    virtual void SetNext(CTxObject* next);
    // *target null: a new plain CTxObject is made there. Then it gets this object's name,
    // properties and hint. A null target does nothing.
    virtual void Copy(CTxObject** target);
    virtual CTxLinkedFile* GetLinkedFileSource() const;
    virtual void SetLinkedFileSource(CTxLinkedFile* source);
    // Appends the node records of a subtree in pre-order.
    virtual void WritePropertyChunkRecurse(CTxChunkSet* chunkSet, TxPropertyNode* node);
    // Reads one tree node record up to end: a new property with its child flags and balance
    // marker, or null.
    virtual CTxProperty* ReadPropertyChunk(CTxStream* stream, ZELDWORD end, ZELDWORD* childFlags, ZELDWORD* balance);
    // Reads the single property record whose header was just read and sets it: TX_READ_OK or
    // TX_READ_FAILED.
    virtual ZELDWORD ReadPropertyChunk(CTxStream* stream, ZELDWORD end);
    // Replaces the properties by the tree whose 0x80000126 header was just read; end is the
    // stream position where its data ends. A failed read keeps what was read before the fault.
    virtual ZELDWORD ReadPropertyTree(CTxStream* stream, ZELDWORD end);
    // Appends one 0x80000126 record with every live property; nothing without properties.
    virtual void WritePropertyTree(CTxChunkSet* chunkSet);
    // Reads one node and its subtrees into slot (state bounds the depth and the placement).
    virtual ZELDWORD ReadPropertyTreeRecurse(CTxStream* stream, ZELDWORD end, TxPropertyNode** slot,
                                             TxTreeReadState* state);
    // Copies the source subtree node for node into slot, with balance markers and removed marks.
    virtual void CopyTreeRecursive(const TxPropertyNode* source, TxPropertyNode** slot);
    // The base knows no extension: 0.
    virtual int CallExtension(const char* name, CTxExtensionData* in, CTxExtensionData* out);

    ZELDWORD GetHint() const { return m_nHint; }
    void SetHint(ZELDWORD hint) { m_nHint = hint; }

    static void* operator new(std::size_t size);
    static void operator delete(void* block);

private:
    friend class CTxObjectPropIterator;
    CTxPropertyMap& Map();
    bool HasProperties() const;

    char m_szName[TX_MAX_NAME_LENGTH + 1];
    CTxLinkedFile* m_pLinkedFile;  // not owned
    CTxObject* m_pNext;            // not owned
    CTxPropertyMap* m_pProperties; // owned, made on the first property
    long m_nRefCount;
    ZELDWORD m_nHint;
};

// Walks an object's live properties in name order, through the walk state of its map: starting
// a second walk over the same object restarts the first.
class TX_API CTxObjectPropIterator
{
public:
    explicit CTxObjectPropIterator(CTxObject* object) : m_pObject(object) {}
    CTxProperty* GetFirstProperty();
    CTxProperty* GetNextProperty();

private:
    CTxObject* m_pObject; // not owned, no reference
};
