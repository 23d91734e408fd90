/*
 * Holds the small records for linked files, learned items, sounds and textures, which differ
 * mainly in what they own. Linked files and sound tracks keep malloc'ed copies that their
 * destructors free, a learned item deletes its template, and a texture holds a counted reference.
 * Sound clip data copies only the pointer. Loading failures raise no error to the caller, so users
 * have to check for absent data.
 */
#include "TxRecords.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "TumbleMgr.h"
#include "TxMachine.h"
#include "TxStream.h"
#include "zelVTexture.h"

CTxLinkedFile::CTxLinkedFile(const char* path) : m_pszFileName(nullptr)
{
    if (path == nullptr)
        return;
    CZelString folder = GetInstallPath();
    // One trailing separator of the folder is dropped, so the stored rest begins with one.
    const int folderLength = folder.GetLength();
    if (folderLength > 0 && (folder.GetChar(folderLength - 1) == '/' || folder.GetChar(folderLength - 1) == '\\'))
        folder = folder.Left(folderLength - 1);
    if (folder.IsEmpty())
    {
        LogToConsoles(TX_MSG_ERROR,
                      "Could not load add linked file '%s' to the domino set because the process failed to "
                      "retrieve the install path.",
                      path);
        return;
    }
    // The folder counts only as a whole path component: a separator or the end must follow it.
    const std::size_t prefix = static_cast<std::size_t>(folder.GetLength());
    // With the folder "/game", the path "/game/a.wav" is stored as the marker followed by
    // "/a.wav". "/game2/a.wav" matches the first five characters too, but '2' follows, so it is
    // stored whole. path[prefix] is read only after the match has shown that path is at least that
    // long.
    const bool inside = std::strncmp(path, folder.GetString(), prefix) == 0 &&
                        (path[prefix] == 0 || path[prefix] == '/' || path[prefix] == '\\');
    CZelString stored = inside ? CZelString(TX_INSTALL_PATH_MARKER) + CZelString(path + prefix) : CZelString(path);
    // One more than the text length, so the copy below brings the terminator along.
    const std::size_t length = static_cast<std::size_t>(stored.GetLength()) + 1;
    m_pszFileName = static_cast<char*>(std::malloc(length));
    if (m_pszFileName != nullptr)
        std::memcpy(m_pszFileName, stored.GetString(), length);
}

CTxLinkedFile::~CTxLinkedFile()
{
    std::free(m_pszFileName);
}

CTxLearnedItem::CTxLearnedItem() : m_pTemplate(nullptr) {}

CTxLearnedItem::~CTxLearnedItem()
{
    delete m_pTemplate;
}

CZelString CTxLearnedItem::GetSummaryInfo() const
{
    // An item without a template gives empty text here and in the two methods below.
    return m_pTemplate != nullptr ? m_pTemplate->GetSummaryInfo() : CZelString();
}
CZelString CTxLearnedItem::GetPrimaryBtnInfo() const
{
    return m_pTemplate != nullptr ? m_pTemplate->GetPrimaryBtnInfo() : CZelString();
}
CZelString CTxLearnedItem::GetSecondaryBtnInfo() const
{
    return m_pTemplate != nullptr ? m_pTemplate->GetSecondaryBtnInfo() : CZelString();
}

CTxSound::CTxSound(void* handle, const char* name) : m_pHandle(handle)
{
    SetName(name);
}

CTxSoundTrack::CTxSoundTrack(const char* name, const void* data, ZELDWORD size)
{
    SetName(name);
    if (data == nullptr || size == 0)
        return;
    m_pData = static_cast<unsigned char*>(std::malloc(size));
    if (m_pData == nullptr)
        return;
    std::memcpy(m_pData, data, size);
    // Set only after the copy has been made, so a failed allocation does not leave a size without
    // data.
    m_nSize = size;
}

CTxSoundTrack::CTxSoundTrack(const char* name, const CZelString& path)
{
    SetName(name);
    CTxFileStream file(path, TX_FILESTREAM_READ);
    if (!file.IsValid())
        return;
    const ZELDWORD size = file.GetTotalStreamSize();
    if (size == 0)
        return;
    m_pData = static_cast<unsigned char*>(std::malloc(size));
    if (m_pData == nullptr)
        return;
    // The size kept is the count ReadDirect returns, not the file size that was asked for, since a
    // read may come back short.
    m_nSize = file.ReadDirect(size, m_pData);
}

CTxSoundTrack::~CTxSoundTrack()
{
    std::free(m_pData);
}

CTxSoundClipData::CTxSoundClipData(const CTxSoundClipData* other)
{
    // Copy ignores null, so building from null leaves the members at their defaults.
    Copy(other);
}

void CTxSoundClipData::Copy(const CTxSoundClipData* other)
{
    if (other == nullptr || other == this)
        return;
    SetName(other->GetName());
    m_nNumber = other->m_nNumber;
    // Both objects now point at the same data; nothing is duplicated.
    m_pData = other->m_pData;
}

CTxTexture::CTxTexture(CZelVTexture* texture) : m_pTexture(texture)
{
    // This reference is given back in the destructor and keeps the texture alive even if the
    // caller releases its own.
    if (m_pTexture != nullptr)
        m_pTexture->AddRef();
}

CTxTexture::~CTxTexture()
{
    if (m_pTexture != nullptr)
        m_pTexture->Release();
}

ZELDWORD CTxTexture::GetWidth()
{
    return m_pTexture != nullptr ? m_pTexture->GetWidth() : 0;
}
ZELDWORD CTxTexture::GetHeight()
{
    return m_pTexture != nullptr ? m_pTexture->GetHeight() : 0;
}
ZELDWORD CTxTexture::GetBPP()
{
    return m_pTexture != nullptr ? m_pTexture->GetBpp() : 0;
}

void CTxTexture::GetRawTexBits(void* buffer)
{
    // No buffer size is passed on, so the caller must have made room for all the bits beforehand.
    if (m_pTexture != nullptr && buffer != nullptr)
        m_pTexture->GetBits(buffer);
}
