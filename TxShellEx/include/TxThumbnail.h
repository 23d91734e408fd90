// The level thumbnailer: finds a level file's stored preview picture and writes it, fitted to a
// size, as a PNG file for the desktop's file manager.
//
// Level files come from anywhere, so the walk trusts nothing: it goes through the base library's
// hardened chunk reader (every record checked against its parent and the bytes really there,
// nesting bounded), reads only record headers and the one image record it takes, and any fault
// ends it with no picture. Nothing is drawn: the picture is the one the editor stored, and a
// level without one gets no thumbnail. Everything here runs on the caller's thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CxImage.h"
#include "zelStream.h"

// The preview-thumbnail record of the level header: a container holding the preview material.
constexpr ZELDWORD TX_TAG_PREVIEW_THUMBNAIL = 0x8000011Du;
// A material's encoded-image record: the bytes of an image file in any format the image class detects.
constexpr ZELDWORD TX_TAG_ENCODED_IMAGE = 0xC0000127u;

// A read-only stream over one file named by its exact path (no stored-name mapping: the desktop
// hands over real file names). Bytes are read exactly as asked, with no read-ahead block, so a
// walk that skips records never reads their data; GetBytesRead counts what came from the file.
class CTxFileReadStream : public CZelStream
{
public:
    // Opens a regular file for reading; anything else (missing, a folder, over 4 GiB) is invalid.
    explicit CTxFileReadStream(const std::string& path);
    ~CTxFileReadStream() override;

    int IsValid() override { return m_nFd >= 0; }
    ZELDWORD GetTotalStreamSize() override { return m_nSize; }
    ZELDWORD GetTotalBytesProcessed() override { return m_nPosition - GetReadAheadCount(); }
    // Read-only: writes nothing.
    ZELDWORD WriteDirect(ZELDWORD count, const void* bytes) override;
    // Skips held bytes, then moves forward without reading, never past the end.
    ZELDWORD FastForward(ZELDWORD count) override;
    int Rewind() override;

    std::uint64_t GetBytesRead() const { return m_nBytesRead; }

protected:
    ZELDWORD ReadSource(ZELDWORD count, void* buffer) override;

private:
    int m_nFd = -1;
    ZELDWORD m_nSize = 0;
    ZELDWORD m_nPosition = 0;
    std::uint64_t m_nBytesRead = 0;
};

// Why a level gave no thumbnail (or that it did).
enum ETxThumbnailResult
{
    TX_THUMBNAIL_OK = 0,
    TX_THUMBNAIL_UNREADABLE,    // the file could not be opened
    TX_THUMBNAIL_NO_PICTURE,    // no encoded image after a preview record (or a damaged file)
    TX_THUMBNAIL_EMPTY_PICTURE, // the image record holds no bytes
    TX_THUMBNAIL_UNDECODABLE,   // the image class could not decode the bytes
    TX_THUMBNAIL_TOO_LARGE,     // the fitted picture would exceed the image class's caps
    TX_THUMBNAIL_WRITE_FAILED   // the PNG could not be written
};

// Short English text of a result, for the program's messages.
const char* TxThumbnailResultText(ETxThumbnailResult result);

// Walks the records from the stream's position in file order, entering every container, and
// takes the data of the first encoded-image record that follows the first preview-thumbnail
// record, wherever each lies. Records before that preview record, and any later preview record,
// change nothing. A malformed record anywhere before the image ends the walk with no picture.
ETxThumbnailResult TxFindPreviewImage(CZelStream& stream, std::vector<std::uint8_t>& bytes);

// The walk, then the image class's decode with format detection.
ETxThumbnailResult TxLoadPreviewImage(CZelStream& stream, CxImage& image);

// Bicubic resample so that the longer side is size, keeping the aspect (the shorter side at
// least 1 pixel). false for an invalid image or a size of 0 or over the image class's caps.
bool TxFitThumbnail(CxImage& image, std::uint32_t size);

// The thumbnailer's whole job: the preview of the level at input, fitted to size, written as a
// PNG at output. The PNG goes to a temporary file beside output that is renamed over it once
// complete, so a half-written thumbnail never appears; on any failure nothing is left behind.
ETxThumbnailResult TxWriteThumbnail(const std::string& input, const std::string& output, std::uint32_t size);
