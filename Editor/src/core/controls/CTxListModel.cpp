/*
 * Decodes 24-bit DIB pictures and holds the rows of a list control, with a variant that keeps
 * pictures for its rows. Changes to texts, colours, selection or pictures go through Changed to an
 * optional listener, while clicks and finished edits go out through Tell as notifications.
 * Selection and row colours refer to rows by index. CTxBitmapListModel keeps its pictures in a
 * second vector that runs parallel to the rows but may be shorter until a picture is set.
 */
#include "CTxListModel.h"

#include <algorithm>
#include <cstring>

namespace editor
{
namespace
{
constexpr std::size_t kDibHeaderSize = 40;
constexpr std::uint16_t kDibDepth = 24;
constexpr int kPixelBytes = 3;

std::int32_t ReadInt32(const unsigned char* at)
{
    std::int32_t value;
    // Copied with memcpy because the bytes need not be aligned for a direct read; the value comes
    // out in the machine's own byte order.
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::uint16_t ReadUInt16(const unsigned char* at)
{
    std::uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

bool SideOk(int side)
{
    return side >= 1 && side <= kMaxPictureSide;
}

const std::string kNoText;
const TxPicture kNoPicture;
} // namespace

TxPicture DecodeDib24(const unsigned char* bytes, std::size_t size)
{
    TxPicture picture;
    if (bytes == nullptr || size < kDibHeaderSize)
        return picture;
    // The header's first field is its own size and serves as the offset of the pixels; a negative
    // one becomes huge and fails the bounds check below.
    const std::uint32_t offset = static_cast<std::uint32_t>(ReadInt32(bytes));
    const std::int32_t width = ReadInt32(bytes + 4);
    const std::int32_t height = ReadInt32(bytes + 8);
    // Widened first, since the smallest 32-bit value has no positive counterpart in 32 bits.
    const std::int64_t rowCount = height < 0 ? -static_cast<std::int64_t>(height) : height;
    if (offset < kDibHeaderSize || ReadUInt16(bytes + 14) != kDibDepth || !SideOk(width) || rowCount < 1 ||
        rowCount > kMaxPictureSide)
        return picture;
    const int rows = static_cast<int>(rowCount);
    // Stored rows are padded to four bytes: width 5 needs 15 bytes, and (15 + 3) & ~3 gives 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * kPixelBytes + 3) & ~std::size_t{3};
    // Testing offset first keeps the subtraction from wrapping, and dividing avoids a product that
    // could overflow. The last row must have its padding too.
    if (offset > size || (size - offset) / stride < static_cast<std::size_t>(rows))
        return picture;
    picture.width = width;
    picture.height = rows;
    picture.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows) * kPixelBytes);
    for (int row = 0; row < rows; ++row)
    {
        // A positive height stores the rows bottom up.
        const int stored = height > 0 ? rows - 1 - row : row;
        const unsigned char* from = bytes + offset + static_cast<std::size_t>(stored) * stride;
        std::uint8_t* to = &picture.rgb[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) * kPixelBytes];
        for (int x = 0; x < width; ++x)
        {
            // DIB pixels are stored blue, green, red; the picture holds red first.
            to[x * kPixelBytes] = from[x * kPixelBytes + 2];
            to[x * kPixelBytes + 1] = from[x * kPixelBytes + 1];
            to[x * kPixelBytes + 2] = from[x * kPixelBytes];
        }
    }
    return picture;
}

// ---- plain list ----

CTxListModel::CTxListModel(int columns) : m_nColumns(std::max(columns, 1)) {}

int CTxListModel::AddRow(const std::string& text)
{
    m_Rows.emplace_back(static_cast<std::size_t>(m_nColumns));
    m_Rows.back()[0] = text;
    Changed();
    return GetRowCount() - 1;
}

const std::string& CTxListModel::GetItemText(int row, int column) const
{
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= m_nColumns)
        return kNoText;
    return m_Rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void CTxListModel::SetItemText(int row, int column, const std::string& text)
{
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= m_nColumns)
        return;
    m_Rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
    Changed();
}

void CTxListModel::DeleteAllItems()
{
    m_Rows.clear();
    m_nSelected = -1;
    Changed();
}

void CTxListModel::SetRowBackColor(int row, TxColor color)
{
    m_BackColors[row] = color;
    Changed();
}

void CTxListModel::SetRowTextColor(int row, TxColor color)
{
    m_TextColors[row] = color;
    Changed();
}

void CTxListModel::ClearRowTextColors()
{
    m_TextColors.clear();
    Changed();
}

std::optional<TxColor> CTxListModel::GetRowBackColor(int row) const
{
    const auto found = m_BackColors.find(row);
    return found != m_BackColors.end() ? std::optional<TxColor>(found->second) : std::nullopt;
}

std::optional<TxColor> CTxListModel::GetRowTextColor(int row) const
{
    const auto found = m_TextColors.find(row);
    return found != m_TextColors.end() ? std::optional<TxColor>(found->second) : std::nullopt;
}

int CTxListModel::SelectRow(int row)
{
    const int chosen = row >= 0 && row < GetRowCount() ? row : -1;
    const int previous = m_nSelected;
    // The new selection is stored before OnItemChanged runs, first for the row that lost it and
    // then for the one that gained it.
    m_nSelected = chosen;
    if (previous != chosen)
    {
        if (previous >= 0)
            OnItemChanged(previous);
        if (chosen >= 0)
            OnItemChanged(chosen);
        Changed();
    }
    // The return value is the row count, not the selected row.
    return GetRowCount();
}

void CTxListModel::OnClick(int row, int column)
{
    SelectRow(row);
    // Sent for every click, with the row as given, even when it is outside the list or already
    // selected.
    Tell(WM_TXLIST_NOTIFY, row, column);
}

void CTxListModel::EndEdit(int row, int, const std::string& text)
{
    // The new text is only passed on, not stored; a listener that accepts it has to call
    // SetItemText. The column is reported as -1.
    Tell(WM_TXLIST_ENDEDIT, row, -1, text);
}

void CTxListModel::Tell(ETxListNotify message, int row, int column, const std::string& text) const
{
    if (m_Notify)
        m_Notify(TxListNotification{message, row, column, text});
}

void CTxListModel::Changed() const
{
    if (m_Changed)
        m_Changed();
}

// ---- picture list ----

CTxBitmapListModel::CTxBitmapListModel(int pictureWidth, int pictureHeight)
    : CTxListModel(1), m_nWidth(std::clamp(pictureWidth, 1, kMaxPictureSide)),
      m_nHeight(std::clamp(pictureHeight, 1, kMaxPictureSide))
{
}

void CTxBitmapListModel::EnsurePictureSlots()
{
    // Resizing can move the pictures, so call this before taking a reference to a slot; new slots
    // are empty.
    m_Pictures.resize(static_cast<std::size_t>(GetRowCount()));
}

bool CTxBitmapListModel::AddPixelsItem(int width, int height, int bitsPerPixel, const std::uint8_t* pixels,
                                       std::size_t size, const std::string& text)
{
    const int row = AddRow(text);
    // The row stays in the list even when its pixels are refused and this returns false.
    return SetItemPixels(row, width, height, bitsPerPixel, pixels, size);
}

bool CTxBitmapListModel::AddPictureItem(const TxPicture& picture, const std::string& text)
{
    const int row = AddRow(text);
    return SetItemPicture(row, picture);
}

bool CTxBitmapListModel::SetItemPicture(int row, const TxPicture& picture)
{
    // An empty picture is refused and the old one kept, unlike SetItemPixels, which clears the
    // slot before it checks the pixels. An accepted picture keeps its own size.
    if (row < 0 || row >= GetRowCount() || picture.IsEmpty())
        return false;
    EnsurePictureSlots();
    m_Pictures[static_cast<std::size_t>(row)] = picture;
    Changed();
    return true;
}

bool CTxBitmapListModel::SetItemPixels(int row, int width, int height, int bitsPerPixel, const std::uint8_t* pixels,
                                       std::size_t size)
{
    if (row < 0 || row >= GetRowCount())
        return false;
    EnsurePictureSlots();
    TxPicture& slot = m_Pictures[static_cast<std::size_t>(row)];
    slot = TxPicture();
    const std::size_t needed =
        static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)) * kPixelBytes;
    if (bitsPerPixel != kDibDepth || !SideOk(width) || !SideOk(height) || pixels == nullptr || size < needed)
    {
        Changed();
        return false;
    }
    slot.width = m_nWidth;
    slot.height = m_nHeight;
    slot.rgb.resize(static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(m_nHeight) * kPixelBytes);
    // Each target pixel is the mean of the source pixels its area covers (at least one).
    for (int y = 0; y < m_nHeight; ++y)
    {
        // Shrinking 10 rows to 4, target row 1 covers source rows 2 to 4; enlarging 2 rows to 4,
        // it covers just row 0, as bottom is forced past top.
        const int top = static_cast<int>(static_cast<std::int64_t>(y) * height / m_nHeight);
        const int bottom = std::max(top + 1, static_cast<int>(static_cast<std::int64_t>(y + 1) * height / m_nHeight));
        for (int x = 0; x < m_nWidth; ++x)
        {
            const int left = static_cast<int>(static_cast<std::int64_t>(x) * width / m_nWidth);
            const int right = std::max(left + 1, static_cast<int>(static_cast<std::int64_t>(x + 1) * width / m_nWidth));
            std::uint64_t sum[kPixelBytes] = {};
            for (int sy = top; sy < bottom; ++sy)
                for (int sx = left; sx < right; ++sx)
                    for (int c = 0; c < kPixelBytes; ++c)
                        sum[c] += pixels[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(width) +
                                          static_cast<std::size_t>(sx)) *
                                             kPixelBytes +
                                         static_cast<std::size_t>(c)];
            const std::uint64_t count =
                static_cast<std::uint64_t>(bottom - top) * static_cast<std::uint64_t>(right - left);
            // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives 9 / 4 = 2.
            for (int c = 0; c < kPixelBytes; ++c)
                slot.rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nWidth) +
                          static_cast<std::size_t>(x)) *
                             kPixelBytes +
                         static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
        }
    }
    Changed();
    return true;
}

const TxPicture& CTxBitmapListModel::GetItemPicture(int row) const
{
    // Checked against m_Pictures, not the rows, because a row may have no slot yet.
    if (row < 0 || static_cast<std::size_t>(row) >= m_Pictures.size())
        return kNoPicture;
    return m_Pictures[static_cast<std::size_t>(row)];
}

void CTxBitmapListModel::DeleteAllItems()
{
    // Cleared first, because the base call reports the change and a listener should then find no
    // old pictures.
    m_Pictures.clear();
    CTxListModel::DeleteAllItems();
}

} // namespace editor
