// Small records of the core's object model: list nodes, linked level files, journal entries,
// sounds and textures. None of them locks; each is used by one thread at a time.
#pragma once

#include "TxObject.h"
#include "zelObject.h"
#include "zelString.h"

class CTxMachineTemplate;
class CTxWorldObjectGroup;
class CZelVTexture;

// A singly linked list node pointing at an object; owns neither.
class TX_API CTxSimpleList
{
public:
    explicit CTxSimpleList(CTxObject* object = nullptr) : m_pObject(object) {}
    virtual ~CTxSimpleList() { m_pObject = nullptr; }

    CTxObject* GetObject() const { return m_pObject; }
    void SetObject(CTxObject* object) { m_pObject = object; }
    CTxSimpleList* GetNext() const { return m_pNext; }
    void SetNext(CTxSimpleList* next) { m_pNext = next; }

private:
    CTxObject* m_pObject;
    CTxSimpleList* m_pNext = nullptr;
};

// The marker that stands for the installation folder in stored file names.
constexpr const char* TX_INSTALL_PATH_MARKER = "%%InstallPath%%";

// The path of a level file linked into a level. A path inside the installation folder is stored
// as the marker followed by the rest of the path, so levels move with the installation.
class TX_API CTxLinkedFile : public CTxObject
{
public:
    explicit CTxLinkedFile(const char* path);
    ~CTxLinkedFile() override;

    // The stored name, or null (no path, or no installation folder).
    const char* GetFilename() const { return m_pszFileName; }

private:
    char* m_pszFileName; // owned
};

// An entry of the player's journal: a private machine template with its texts. The empty item
// has no template.
class TX_API CTxLearnedItem : public CTxObject
{
public:
    CTxLearnedItem();
    // A private template holding a copy of the group at the identity placement, with the group's
    // texts. A null group gives the empty item.
    explicit CTxLearnedItem(CTxWorldObjectGroup* group);
    ~CTxLearnedItem() override;

    CTxMachineTemplate* GetMachineTemplate() const { return m_pTemplate; }
    CZelString GetSummaryInfo() const;
    CZelString GetPrimaryBtnInfo() const;
    CZelString GetSecondaryBtnInfo() const;

private:
    CTxMachineTemplate* m_pTemplate; // owned; null for an empty item
};

// A sound handle (not owned) under a name.
class TX_API CTxSound : public CTxObject
{
public:
    CTxSound(void* handle, const char* name);
    void* GetInternalHandle() const { return m_pHandle; }

private:
    void* m_pHandle;
};

// A block of sound data, copied from memory or read whole from a file.
class TX_API CTxSoundTrack : public CTxObject
{
public:
    // Null data or size 0 gives an empty track.
    CTxSoundTrack(const char* name, const void* data, ZELDWORD size);
    // The whole file; a file that does not open gives an empty track.
    CTxSoundTrack(const char* name, const CZelString& path);
    ~CTxSoundTrack() override;

    const void* GetData() const { return m_pData; }
    ZELDWORD GetDataSize() const { return m_nSize; }

private:
    unsigned char* m_pData = nullptr; // owned
    ZELDWORD m_nSize = 0;
};

// A clip reference: a number and a pointer (not owned) under the clip's name.
class TX_API CTxSoundClipData : public CZelObject
{
public:
    CTxSoundClipData() = default;
    explicit CTxSoundClipData(const CTxSoundClipData* other);
    // Takes the other's name, number and pointer; nothing for null.
    void Copy(const CTxSoundClipData* other);

    long GetNumber() const { return m_nNumber; }
    void SetNumber(long number) { m_nNumber = number; }
    void* GetData() const { return m_pData; }
    void SetData(void* data) { m_pData = data; }

private:
    long m_nNumber = 0;
    void* m_pData = nullptr;
};

// The core's wrapper of a video-engine texture; holds one reference to it.
class TX_API CTxTexture : public CTxObject
{
public:
    explicit CTxTexture(CZelVTexture* texture);
    ~CTxTexture() override;

    virtual ZELDWORD GetWidth();
    virtual ZELDWORD GetHeight();
    virtual ZELDWORD GetBPP();
    CZelVTexture* GetInternalData() const { return m_pTexture; }
    // Width × height × bits per pixel / 8 bytes into buffer.
    void GetRawTexBits(void* buffer);

private:
    CZelVTexture* m_pTexture;
};
