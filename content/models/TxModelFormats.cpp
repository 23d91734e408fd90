// The 3DS chunk writer, the binary FBX record writer and the small BMP writer of the embedded
// parrot pictures.
#include "TxModelFormats.h"

#include <cstring>
#include <utility>

namespace txmodel
{

namespace
{

// The bytes go out in the machine's own memory order, which has to be little-endian for the FBX
// and BMP fields written through here. Callers name T outright, because its width decides how many
// bytes a field takes.
template <class T>
void Put(Bytes& out, T v)
{
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Overwrites four bytes that are already in the buffer, so at + 4 must not pass its end.
// WriteRecord uses it for sizes that are known only after the contents are written.
void PutAt(Bytes& out, std::size_t at, std::uint32_t v)
{
    std::memcpy(out.data() + at, &v, sizeof v);
}

} // namespace

// ---- 3DS (little-endian like the machines this builds on; the writer spells the bytes out) ----

Chunk3ds& Chunk3ds::U8(std::uint8_t v)
{
    data.push_back(v);
    return *this;
}

Chunk3ds& Chunk3ds::U16(std::uint16_t v)
{
    data.push_back(std::uint8_t(v));
    data.push_back(std::uint8_t(v >> 8));
    return *this;
}

Chunk3ds& Chunk3ds::U32(std::uint32_t v)
{
    U16(std::uint16_t(v));
    return U16(std::uint16_t(v >> 16));
}

Chunk3ds& Chunk3ds::F32(float v)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
}

Chunk3ds& Chunk3ds::Str(const std::string& s)
{
    data.insert(data.end(), s.begin(), s.end());
    data.push_back(0);
    return *this;
}

Chunk3ds& Chunk3ds::Add(Chunk3ds child)
{
    children.push_back(std::move(child));
    return *this;
}

// Children append to the same buffer, so the length is measured from this chunk's own start, not
// from the beginning of the file. A chunk holding one U16 takes 6 + 2 = 8 bytes, and a parent with
// nothing but that child records 6 + 8 = 14.
void Chunk3ds::Write(Bytes& out) const
{
    const std::size_t start = out.size();
    out.push_back(std::uint8_t(id));
    out.push_back(std::uint8_t(id >> 8));
    out.insert(out.end(), 4, 0);
    out.insert(out.end(), data.begin(), data.end());
    for (const Chunk3ds& c : children)
        c.Write(out);
    const std::uint32_t length = std::uint32_t(out.size() - start);
    for (int k = 0; k < 4; ++k)
        out[start + 2 + std::size_t(k)] = std::uint8_t(length >> (8 * k));
}

Bytes Chunk3ds::Bytes3ds() const
{
    Bytes out;
    Write(out);
    return out;
}

// ---- FBX ----

namespace fbx
{

Value Value::I(std::int64_t v)
{
    Value x;
    x.type = 'I';
    x.integer = v;
    return x;
}

Value Value::L(std::int64_t v)
{
    Value x;
    x.type = 'L';
    x.integer = v;
    return x;
}

Value Value::D(double v)
{
    Value x;
    x.type = 'D';
    x.real = v;
    return x;
}

Value Value::S(std::string v)
{
    Value x;
    x.type = 'S';
    x.text = std::move(v);
    return x;
}

// The bytes are widened into the integer list that the array types also use; WriteValue narrows
// each one back.
Value Value::Raw(const Bytes& v)
{
    Value x;
    x.type = 'R';
    x.integers.assign(v.begin(), v.end());
    return x;
}

Value Value::Ints(std::vector<std::int64_t> v)
{
    Value x;
    x.type = 'i';
    x.integers = std::move(v);
    return x;
}

Value Value::Longs(std::vector<std::int64_t> v)
{
    Value x;
    x.type = 'l';
    x.integers = std::move(v);
    return x;
}

Value Value::Reals(std::vector<double> v)
{
    Value x;
    x.type = 'd';
    x.reals = std::move(v);
    return x;
}

Value Value::Floats(std::vector<double> v)
{
    Value x;
    x.type = 'f';
    x.reals = std::move(v);
    return x;
}

// Answers the stored child, not the parent as Chunk3ds::Add does, so deeper records can be hung on
// it. The reference holds only until the next Add to the same record, which may move the children.
Record& Record::Add(Record child)
{
    children.push_back(std::move(child));
    return children.back();
}

Record R(std::string name, std::vector<Value> values, std::vector<Record> children)
{
    return Record{std::move(name), std::move(values), std::move(children)};
}

Record P(const std::string& name, const std::string& type, std::vector<Value> values)
{
    std::vector<Value> all = {Value::S(name), Value::S(type), Value::S(""), Value::S("")};
    all.insert(all.end(), values.begin(), values.end());
    return R("P", std::move(all));
}

namespace
{

void WriteValue(const Value& v, Bytes& out)
{
    out.push_back(std::uint8_t(v.type));
    switch (v.type)
    {
    case 'I': Put<std::int32_t>(out, std::int32_t(v.integer)); break;
    case 'L': Put<std::int64_t>(out, v.integer); break;
    case 'D': Put<double>(out, v.real); break;
    case 'S':
        Put<std::uint32_t>(out, std::uint32_t(v.text.size()));
        out.insert(out.end(), v.text.begin(), v.text.end());
        break;
    case 'R':
        Put<std::uint32_t>(out, std::uint32_t(v.integers.size()));
        for (std::int64_t byte : v.integers)
            out.push_back(std::uint8_t(byte));
        break;
    default:
    {
        // The lower-case array types share one layout: count, encoding, byte length, elements.
        // Three floats write 3, 0 and 12, then twelve bytes. The width must agree with the type
        // put in the loop, or the byte length would be wrong.
        const bool reals = v.type == 'd' || v.type == 'f';
        const std::size_t n = reals ? v.reals.size() : v.integers.size();
        const std::size_t width = (v.type == 'i' || v.type == 'f') ? 4 : 8;
        Put<std::uint32_t>(out, std::uint32_t(n));
        Put<std::uint32_t>(out, 0); // not compressed
        Put<std::uint32_t>(out, std::uint32_t(n * width));
        for (std::size_t k = 0; k < n; ++k)
        {
            if (v.type == 'd')
                Put<double>(out, v.reals[k]);
            else if (v.type == 'f')
                Put<float>(out, float(v.reals[k]));
            else if (v.type == 'i')
                Put<std::int32_t>(out, std::int32_t(v.integers[k]));
            else
                Put<std::int64_t>(out, v.integers[k]);
        }
    }
    }
}

void WriteRecord(const Record& record, Bytes& out)
{
    const std::size_t start = out.size();
    Put<std::uint32_t>(out, 0); // end offset, patched below
    Put<std::uint32_t>(out, std::uint32_t(record.values.size()));
    Put<std::uint32_t>(out, 0); // value list length, patched below
    out.push_back(std::uint8_t(record.name.size()));
    out.insert(out.end(), record.name.begin(), record.name.end());
    const std::size_t valuesStart = out.size();
    for (const Value& v : record.values)
        WriteValue(v, out);
    PutAt(out, start + 8, std::uint32_t(out.size() - valuesStart));
    if (!record.children.empty())
    {
        for (const Record& child : record.children)
            WriteRecord(child, out);
        out.insert(out.end(), 13, 0); // the empty record closing a list of children
    }
    // The end offset counts from the start of the buffer, so the buffer must hold the file from
    // its first byte. It is patched last because it has to cover the children and their closing
    // record.
    PutAt(out, start, std::uint32_t(out.size()));
}

} // namespace

Bytes Binary(const std::vector<Record>& top)
{
    static const char kMagic[] = "Kaydara FBX Binary  ";
    Bytes out(kMagic, kMagic + sizeof kMagic); // with its terminating zero
    out.push_back(0x1A);
    out.push_back(0x00);
    Put<std::uint32_t>(out, 7400);
    for (const Record& record : top)
        WriteRecord(record, out);
    // Closes the list of top records the way WriteRecord closes a list of children.
    out.insert(out.end(), 13, 0);
    out.insert(out.end(), 160, 0);
    return out;
}

} // namespace fbx

Bytes Bmp24(int width, int height, const std::vector<std::uint8_t>& rgb)
{
    // Rows are padded to a multiple of four bytes: width 5 needs 15, and (15 + 3) & ~3 gives 16.
    const std::uint32_t stride = std::uint32_t((width * 3 + 3) & ~3);
    const std::uint32_t pixels = stride * std::uint32_t(height);
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    // 54 is the 14-byte file header plus the 40-byte picture header, and so also the offset of the
    // first pixel.
    Put<std::uint32_t>(out, 54 + pixels);
    Put<std::uint32_t>(out, 0);
    Put<std::uint32_t>(out, 54);
    Put<std::uint32_t>(out, 40);
    Put<std::int32_t>(out, width);
    Put<std::int32_t>(out, height);
    Put<std::uint16_t>(out, 1);
    Put<std::uint16_t>(out, 24);
    Put<std::uint32_t>(out, 0);
    Put<std::uint32_t>(out, pixels);
    Put<std::int32_t>(out, 2835);
    Put<std::int32_t>(out, 2835);
    Put<std::uint32_t>(out, 0);
    Put<std::uint32_t>(out, 0);
    // A positive height in the header means that the bottom row is stored first, while rgb starts
    // with the top row.
    for (int y = height - 1; y >= 0; --y)
    {
        const std::size_t rowStart = out.size();
        for (int x = 0; x < width; ++x)
        {
            const std::size_t at = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
            out.push_back(rgb[at + 2]);
            out.push_back(rgb[at + 1]);
            out.push_back(rgb[at]);
        }
        out.insert(out.end(), stride - (out.size() - rowStart), 0);
    }
    return out;
}

} // namespace txmodel
