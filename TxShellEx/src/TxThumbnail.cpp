/*
 * Takes a level file from disk to a finished PNG in four steps: find the stored picture's bytes,
 * decode them, fit the picture to a size, write it out. The file stream feeds a chunk reader
 * subclass, whose callback collects the bytes and ends the walk; the free functions turn the
 * walk's status and flags into a result code. Each step runs only if the one before succeeded, so
 * the output path is not touched until a fitted picture exists.
 */
#include "TxThumbnail.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "zelChunkReader.h"

// ---------------------------------------------------------------------------------------------
// The file stream

CTxFileReadStream::CTxFileReadStream(const std::string& path)
{
    SetSourceLocation(path.c_str());
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info;
    // Record sizes are 32-bit: a file past that is no level.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 || info.st_size > 0xFFFFFFFF)
    {
        close(fd);
        return;
    }
    // Set only once the checks have passed: a rejected file leaves the descriptor at -1, which is
    // what IsValid, ReadSource and the destructor test.
    m_nFd = fd;
    m_nSize = ZELDWORD(info.st_size);
}

CTxFileReadStream::~CTxFileReadStream()
{
    if (m_nFd >= 0)
        close(m_nFd);
}

ZELDWORD CTxFileReadStream::WriteDirect(ZELDWORD, const void*)
{
    return 0;
}

ZELDWORD CTxFileReadStream::ReadSource(ZELDWORD count, void* buffer)
{
    if (m_nFd < 0 || count == 0)
        return 0;
    ZELDWORD done = 0;
    while (done < count)
    {
        // pread takes its offset from m_nPosition and leaves the descriptor's own offset alone, so
        // FastForward and Rewind need only change a number. m_nPosition stays fixed during the
        // loop, with done marking the progress.
        const ssize_t got =
            pread(m_nFd, static_cast<unsigned char*>(buffer) + done, count - done, off_t(m_nPosition) + off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended early, for instance because it shrank after being opened; the
        // caller then gets a short count.
        if (got <= 0)
            break;
        done += ZELDWORD(got);
    }
    m_nPosition += done;
    m_nBytesRead += done;
    return done;
}

ZELDWORD CTxFileReadStream::FastForward(ZELDWORD count)
{
    ZELDWORD rest = CZelStream::FastForward(count);
    // The move is clamped to the file's end: with size 100 and position 90, a rest of 25 moves
    // only 10.
    const ZELDWORD left = m_nSize > m_nPosition ? m_nSize - m_nPosition : 0;
    if (rest > left)
        rest = left;
    m_nPosition += rest;
    return rest;
}

int CTxFileReadStream::Rewind()
{
    // Held bytes belong to the old position. GetTotalBytesProcessed subtracts their count from
    // m_nPosition, so keeping them at position 0 would wrap the unsigned result.
    DropReadAhead();
    m_nPosition = 0;
    return m_nFd >= 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// The walk

namespace
{

class CPreviewWalk : public CZelChunkReader
{
public:
    CPreviewWalk(CZelStream& stream, std::vector<std::uint8_t>& bytes) : CZelChunkReader(&stream), m_Bytes(bytes) {}

    bool Found() const { return m_bFound; }

protected:
    EZelChunkStatus OnChunk(CZelStream& stream) override
    {
        const ZELDWORD tag = stream.GetInputChunkTag();
        // The flag is never cleared, so an image in a later branch still counts. The preview
        // record itself goes on to the nested test below, which is how its children are reached.
        if (tag == TX_TAG_PREVIEW_THUMBNAIL)
            m_bPreviewSeen = true;
        else if (tag == TX_TAG_ENCODED_IMAGE && m_bPreviewSeen)
            return TakeImage(stream);
        if (stream.GetInputChunkType() == ZEL_CHUNK_TYPE_NESTED)
            return ReadChildren();
        return ZEL_CHUNK_OK;
    }

private:
    // Ends the walk (ZEL_CHUNK_END stops every level of the reader) with the image's bytes. The
    // record was checked against its parents and the file before this point, so its size is
    // never larger than what remains of the file.
    EZelChunkStatus TakeImage(CZelStream& stream)
    {
        // Set before the size is looked at, so that an empty image record can be told apart from a
        // walk that met no image.
        m_bFound = true;
        const ZELDWORD size = stream.GetInputChunkDataSize();
        if (size == 0)
            return ZEL_CHUNK_END;
        // Checked before the resize, so a false size field cannot cause an allocation larger than
        // the stream.
        if (size > stream.GetTotalStreamSize() - stream.GetTotalBytesProcessed())
            return ZEL_CHUNK_SIZE_TOO_LARGE;
        m_Bytes.resize(size);
        if (stream.ReadChunkData(m_Bytes.data()) != size)
        {
            m_Bytes.clear();
            return ZEL_CHUNK_READ_FAILED;
        }
        return ZEL_CHUNK_END;
    }

    std::vector<std::uint8_t>& m_Bytes;
    bool m_bPreviewSeen = false;
    bool m_bFound = false;
};

} // namespace

const char* TxThumbnailResultText(ETxThumbnailResult result)
{
    switch (result)
    {
    case TX_THUMBNAIL_OK: return "thumbnail written";
    case TX_THUMBNAIL_UNREADABLE: return "the file cannot be opened";
    case TX_THUMBNAIL_NO_PICTURE: return "no preview picture in the file";
    case TX_THUMBNAIL_EMPTY_PICTURE: return "the preview picture is empty";
    case TX_THUMBNAIL_UNDECODABLE: return "the preview picture cannot be decoded";
    case TX_THUMBNAIL_TOO_LARGE: return "the thumbnail would be too large";
    case TX_THUMBNAIL_WRITE_FAILED: return "the thumbnail cannot be written";
    }
    return "unknown result";
}

ETxThumbnailResult TxFindPreviewImage(CZelStream& stream, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    if (!stream.IsValid())
        return TX_THUMBNAIL_UNREADABLE;
    CPreviewWalk walk(stream, bytes);
    EZelChunkStatus status = ZEL_CHUNK_READ_FAILED;
    try
    {
        status = walk.ReadAll();
    }
    catch (const std::bad_alloc&)
    {
        bytes.clear();
        return TX_THUMBNAIL_NO_PICTURE;
    }
    // Both tests are needed: Found is already true when the image's data then fails to read, and
    // only the status shows that.
    if (!walk.Found() || status != ZEL_CHUNK_END)
    {
        bytes.clear();
        return TX_THUMBNAIL_NO_PICTURE;
    }
    return bytes.empty() ? TX_THUMBNAIL_EMPTY_PICTURE : TX_THUMBNAIL_OK;
}

ETxThumbnailResult TxLoadPreviewImage(CZelStream& stream, CxImage& image)
{
    image.Destroy();
    std::vector<std::uint8_t> bytes;
    const ETxThumbnailResult found = TxFindPreviewImage(stream, bytes);
    if (found != TX_THUMBNAIL_OK)
        return found;
    if (!image.Decode(bytes.data(), bytes.size(), ZEL_IMAGE_FORMAT_UNKNOWN) || !image.IsValid())
        return TX_THUMBNAIL_UNDECODABLE;
    return TX_THUMBNAIL_OK;
}

// ---------------------------------------------------------------------------------------------
// Fitting and writing

bool TxFitThumbnail(CxImage& image, std::uint32_t size)
{
    if (!image.IsValid() || size == 0 || size > CxImage::kMaxSide)
        return false;
    const std::uint64_t w = image.GetWidth();
    const std::uint64_t h = image.GetHeight();
    const std::uint64_t longer = w > h ? w : h;
    // The shorter side scaled alike, rounded to the nearest pixel.
    auto scaled = [&](std::uint64_t side) {
        // Adding half the divisor rounds to nearest: 64x32 at size 48 gives (32 * 48 + 32) / 64 =
        // 24. For 1000x1 at size 100 the division gives 0, which is raised to 1.
        const std::uint64_t s = (side * size + longer / 2) / longer;
        return std::uint32_t(s < 1 ? 1 : s);
    };
    // A square passes both tests, so both sides become exactly size.
    const std::uint32_t width = w >= h ? size : scaled(w);
    const std::uint32_t height = h >= w ? size : scaled(h);
    if (width == w && height == h)
        return true;
    return image.Resample2(width, height);
}

namespace
{

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size)
{
    while (size > 0)
    {
        // write may accept fewer bytes than asked, so the loop advances by what was taken and
        // tries again.
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= std::size_t(n);
    }
    return true;
}

// The PNG to a temporary file in output's folder, then renamed over output.
bool WritePngAtomically(const CxImage& image, const std::string& output)
{
    std::uint8_t* png = nullptr;
    std::size_t size = 0;
    if (!image.Encode(png, size, ZEL_IMAGE_FORMAT_PNG))
        return false;
    std::string temp = output + ".XXXXXX";
    // mkstemp replaces the X's in place, so temp then holds the real name for rename and unlink.
    // Being in output's folder keeps the rename within one file system.
    const int fd = mkstemp(temp.data());
    if (fd < 0)
    {
        CxImage::FreeMemory(png);
        return false;
    }
    // mkstemp makes the file private; the thumbnail gets the mode any new file would.
    const mode_t mask = umask(0);
    // The mask can be read only by setting it, so the old value is put back at once. A mask of 022
    // gives the file mode 0644.
    umask(mask);
    bool ok = WriteAll(fd, png, size) && fchmod(fd, 0666 & ~mask) == 0;
    CxImage::FreeMemory(png);
    // close stands first so that it runs even after a failed write; its own failure also prevents
    // the rename.
    ok = close(fd) == 0 && ok;
    if (ok)
        ok = rename(temp.c_str(), output.c_str()) == 0;
    if (!ok)
        unlink(temp.c_str());
    return ok;
}

} // namespace

ETxThumbnailResult TxWriteThumbnail(const std::string& input, const std::string& output, std::uint32_t size)
{
    CxImage image;
    {
        // The inner scope closes the level file before fitting and writing begin.
        CTxFileReadStream stream(input);
        const ETxThumbnailResult loaded = TxLoadPreviewImage(stream, image);
        if (loaded != TX_THUMBNAIL_OK)
            return loaded;
    }
    if (!TxFitThumbnail(image, size))
        return TX_THUMBNAIL_TOO_LARGE;
    return WritePngAtomically(image, output) ? TX_THUMBNAIL_OK : TX_THUMBNAIL_WRITE_FAILED;
}
