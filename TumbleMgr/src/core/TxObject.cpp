// CTxObject: identity, reference count and the property map (setting, deleting, walking and
// copying properties). The chunk layouts are in TxObjectChunks.cpp.
#include "TxObject.h"

#include <cstring>
#include <new>

#include "TumbleMgr.h"
#include "TxMemory.h"
#include "TxProperty.h"
#include "TxPropertyMap.h"

namespace
{

// A property name as a map key: names longer than a property keeps are cut like the property's.
CZelString KeyOf(const char* name)
{
    return CZelString(name, static_cast<int>(strnlen(name, TX_MAX_NAME_LENGTH)));
}

} // namespace

// Throws std::bad_alloc when no block is available, which Copy relies on. The line number recorded
// is the one in this function, not the caller's.
void* CTxObject::operator new(std::size_t size)
{
    return TxAllocate(TX_MEM_OBJECT, size, __LINE__);
}

void CTxObject::operator delete(void* block)
{
    TxFree(TX_MEM_OBJECT, block);
}

// The count starts at 1, so whoever creates the object holds the first reference and gives it up
// with Release.
CTxObject::CTxObject()
    : m_szName{}, m_pLinkedFile(nullptr), m_pNext(nullptr), m_pProperties(nullptr), m_nRefCount(1), m_nHint(0)
{
}

CTxObject::~CTxObject()
{
    CTxObject::DeleteAllProperties();
    delete m_pProperties;
}

long CTxObject::AddRef()
{
    return ++m_nRefCount;
}

long CTxObject::Release()
{
    // The count is kept in a local because the member is gone once the object deletes itself.
    // After a return of 0 the pointer must not be used.
    const long count = --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

long CTxObject::GetRefCount() const
{
    return m_nRefCount;
}

CTxVariant* CTxObject::Execute(CTxVariant*)
{
    return nullptr;
}

void CTxObject::SetName(const char* name)
{
    // A name over the limit is ignored and the old one stays, unlike property names, which are
    // cut. This check is also what bounds the strcpy.
    if (name == nullptr || strnlen(name, TX_MAX_NAME_LENGTH + 1) > TX_MAX_NAME_LENGTH)
        return;
    std::strcpy(m_szName, name);
}

const char* CTxObject::GetName() const
{
    return m_szName;
}

// Makes the map on first need. Code that only reads tests m_pProperties for null instead, so an
// object without properties never gets a map just by being asked.
CTxPropertyMap& CTxObject::Map()
{
    if (m_pProperties == nullptr)
        m_pProperties = new CTxPropertyMap();
    return *m_pProperties;
}

bool CTxObject::HasProperties() const
{
    // A map can exist with nothing but removed nodes in it, so the pointer alone does not answer
    // the question.
    return m_pProperties != nullptr && m_pProperties->HasLive();
}

// The result points at the variant inside the stored property, or is defaultValue itself. It stays
// usable when SetProperty changes the value, which happens in place, but not after the property is
// deleted.
CTxVariant* CTxObject::GetProperty(const char* name, CTxVariant* defaultValue)
{
    CTxProperty* property = GetPropertyObject(name);
    return property != nullptr ? &property->GetValue() : defaultValue;
}

CTxProperty* CTxObject::GetPropertyObject(const char* name)
{
    if (name == nullptr || m_pProperties == nullptr)
        return nullptr;
    return m_pProperties->Find(name);
}

void CTxObject::SetProperty(const char* name, const CTxVariant& value)
{
    if (name == nullptr)
        return;
    // A property keeps 255 characters of its name: a longer name stands for its first 255.
    char cut[TX_MAX_NAME_LENGTH + 1];
    if (strnlen(name, TX_MAX_NAME_LENGTH + 1) > TX_MAX_NAME_LENGTH)
    {
        std::memcpy(cut, name, TX_MAX_NAME_LENGTH);
        cut[TX_MAX_NAME_LENGTH] = 0;
        name = cut;
    }
    // An override of OnPropertyChanging may rewrite this copy before it is stored, or return 0 to
    // stop the change.
    CTxVariant adjusted(value);
    if (!OnPropertyChanging(name, value, adjusted))
        return;
    CTxProperty* existing = GetPropertyObject(name);
    if (existing != nullptr)
    {
        // Only the variant is refilled; the property object stays, so its display name and
        // category survive a new value. The old possible values are dropped first.
        CTxVariant& stored = existing->GetValue();
        stored.EmptyPossibleValues();
        stored.Empty();
        stored = adjusted;
    }
    else
    {
        Map().SetAt(KeyOf(name), new CTxProperty(name, adjusted));
    }
    // Reports the value that was stored, after any adjustment, rather than the caller's.
    OnPropertyChanged(name, adjusted);
}

void CTxObject::SetProperty(const CTxProperty& property)
{
    const char* name = property.GetName();
    CTxVariant adjusted(property.GetValue());
    // Here the hook's return value only decides whether the property goes in; the property is
    // stored as it was passed.
    if (!OnPropertyChanging(name, property.GetValue(), adjusted))
        return;
    CTxProperty* existing = GetPropertyObject(name);
    if (existing != nullptr)
        *existing = property;
    else
        Map().SetAt(KeyOf(name), new CTxProperty(property));
    OnPropertyChanged(name, property.GetValue());
}

void CTxObject::SetPropertyDisplayName(const char* name, const char* displayName)
{
    // A missing property is not created, and neither change hook is called.
    CTxProperty* property = GetPropertyObject(name);
    if (property != nullptr)
        property->SetDisplayName(displayName);
}

void CTxObject::SetPropertyCategory(const char* name, const CZelString& category)
{
    CTxProperty* property = GetPropertyObject(name);
    if (property != nullptr)
        property->SetCategory(category);
}

int CTxObject::DeleteProperty(const char* name)
{
    if (name == nullptr || m_pProperties == nullptr)
        return 1;
    CTxPropertyMap::Node* node = m_pProperties->FindLive(name);
    if (node == nullptr)
        return 1;
    // The node lets go of the property before the key is removed, and the property is deleted
    // last, so the map never holds a pointer to a deleted property. The result is 1 even when
    // there was nothing to delete.
    CTxProperty* property = node->value;
    node->value = nullptr;
    m_pProperties->RemoveKey(node->key);
    delete property;
    return 1;
}

void CTxObject::DeleteAllProperties()
{
    if (m_pProperties == nullptr)
        return;
    // The live pointers are collected first, so the map is not being walked while its properties
    // are deleted. The empty map is kept for reuse.
    T_ZELArray<CTxProperty*> live;
    m_pProperties->FillArray(live);
    for (ZELDWORD i = 0; i < live.GetSize(); ++i)
        delete live[i];
    m_pProperties->Clear();
}

// Copies a subtree node by node, parent before children, taking over keys, balance values and
// removed marks so that the shape needs no rebalancing. The slot is the parent's link and is
// overwritten, so it must be empty. A null source ends the branch.
void CTxObject::CopyTreeRecursive(const TxPropertyNode* source, TxPropertyNode** slot)
{
    const CTxPropertyMap::Node* from = CTxPropertyMap::FromHandle(source);
    if (from == nullptr || slot == nullptr)
        return;
    // A removed node keeps its place and mark; it carries no property.
    CTxProperty* copy = from->removed ? nullptr : new CTxProperty(*from->value);
    auto* node = new CTxPropertyMap::Node(from->key, copy);
    node->balance = from->balance;
    node->removed = from->removed;
    *CTxPropertyMap::FromHandle(slot) = node;
    CopyTreeRecursive(CTxPropertyMap::ToHandle(from->left), CTxPropertyMap::ToHandle(&node->left));
    CopyTreeRecursive(CTxPropertyMap::ToHandle(from->right), CTxPropertyMap::ToHandle(&node->right));
}

void CTxObject::CopyPropertyList(CTxObject* source)
{
    // Copying an object onto itself would delete the very properties it is about to read.
    if (source == this)
        return;
    DeleteAllProperties();
    // The old properties are already gone here, so a null source or one without live properties
    // leaves this object with none.
    if (source == nullptr || !source->HasProperties())
        return;
    const CTxPropertyMap::Node* from = source->m_pProperties->GetRoot();
    CTxPropertyMap& map = Map();
    // The root goes in through the map (which owns the root link); the rest is copied in place.
    map.SetAt(from->key, from->removed ? nullptr : new CTxProperty(*from->value));
    // The map was emptied above, so the key just set is the root and has no children yet. Its
    // balance is taken over by hand because the subtrees are attached without the map's own
    // insertion.
    CTxPropertyMap::Node* root = map.GetRoot();
    root->balance = from->balance;
    CopyTreeRecursive(CTxPropertyMap::ToHandle(from->left), CTxPropertyMap::ToHandle(&root->left));
    CopyTreeRecursive(CTxPropertyMap::ToHandle(from->right), CTxPropertyMap::ToHandle(&root->right));
    if (from->removed)
        map.RemoveKey(root->key);
    // Every walk and record sees only live properties: rebuild without the removed nodes.
    map.Compact(true);
    // Notifies only once the whole map is in place, so a hook can look up any copied property.
    // OnPropertyChanging is not called, so a copy cannot be refused property by property.
    CTxObjectPropIterator walk(this);
    for (CTxProperty* property = walk.GetFirstProperty(); property != nullptr; property = walk.GetNextProperty())
        OnPropertyChanged(property->GetName(), property->GetValue());
}

int CTxObject::OnPropertyChanging(const char*, const CTxVariant&, CTxVariant&)
{
    return 1;
}

void CTxObject::OnPropertyChanged(const char*, const CTxVariant&) {}

void CTxObject::RefreshBaseProperty(CTxProperty*) {}

CTxObject* CTxObject::GetNext() const
{
    return m_pNext;
}

void CTxObject::SetNext(CTxObject* next)
{
    m_pNext = next;
}

// Fills an existing target or, when *target is null, makes a plain CTxObject whose first reference
// goes to the caller. Name, properties and hint are copied; the next link and the linked file are
// not. If the new object cannot be allocated, *target stays null.
void CTxObject::Copy(CTxObject** target)
{
    if (target == nullptr)
        return;
    if (*target == nullptr)
    {
        try
        {
            *target = new CTxObject();
        }
        catch (const std::bad_alloc&)
        {
            LogToConsoles(TX_MSG_ERROR, "A copy of the object '%s' could not be allocated", GetName());
            return;
        }
    }
    (*target)->SetName(GetName());
    (*target)->CopyPropertyList(this);
    (*target)->SetHint(GetHint());
}

CTxLinkedFile* CTxObject::GetLinkedFileSource() const
{
    return m_pLinkedFile;
}

void CTxObject::SetLinkedFileSource(CTxLinkedFile* source)
{
    m_pLinkedFile = source;
}

// The base class handles no extension call and answers 0.
int CTxObject::CallExtension(const char*, CTxExtensionData*, CTxExtensionData*)
{
    return 0;
}

CTxProperty* CTxObjectPropIterator::GetFirstProperty()
{
    if (m_pObject == nullptr || m_pObject->m_pProperties == nullptr)
        return nullptr;
    // The position of the walk is kept in the map, not in the iterator, so two iterators over one
    // object share it: starting one restarts the other.
    m_pObject->m_pProperties->BeginTraversal();
    return GetNextProperty();
}

CTxProperty* CTxObjectPropIterator::GetNextProperty()
{
    if (m_pObject == nullptr || m_pObject->m_pProperties == nullptr)
        return nullptr;
    CTxProperty* property = nullptr;
    if (!m_pObject->m_pProperties->GetNextElement(property))
        return nullptr;
    return property;
}
