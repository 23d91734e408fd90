// The face chunk of a partition: its face list in a compact little-endian binary record.
//
// width (u8: 8, 16 or 32) | face count | per face: corner count, corners (u16 each), plane
// (4 floats), edge count (0 for a face of 128 or more edge planes), edge planes (4 floats each).
// Counts are width bits wide.
#include <algorithm>
#include <cstring>

#include "zelChunk.h"
#include "zelVFace.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

namespace
{

// Faces with this many edge planes or more are written without them.
constexpr ZELDWORD kMaxStoredEdges = 128;

void PutBytes(T_ZELArray<unsigned char>& out, ZELDWORD value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.Add(static_cast<unsigned char>(value >> (8 * i)));
}

void PutFloat(T_ZELArray<unsigned char>& out, float value)
{
    ZELDWORD bits;
    std::memcpy(&bits, &value, 4);
    PutBytes(out, bits, 4);
}

void PutPlane(T_ZELArray<unsigned char>& out, const Plane4& plane)
{
    PutFloat(out, plane.a);
    PutFloat(out, plane.b);
    PutFloat(out, plane.c);
    PutFloat(out, plane.d);
}

// Reads from outside data: every read says whether the bytes were there.
class Reader
{
public:
    Reader(const unsigned char* data, ZELDWORD size) : m_pData(data), m_nSize(size) {}

    ZELDWORD Remaining() const { return m_nSize - m_nAt; }

    bool Get(ZELDWORD& value, int bytes)
    {
        if (Remaining() < static_cast<ZELDWORD>(bytes))
            return false;
        value = Load(m_pData + m_nAt, bytes);
        m_nAt += static_cast<ZELDWORD>(bytes);
        return true;
    }

    bool GetPlane(Plane4& plane)
    {
        if (Remaining() < 16)
            return false;
        const unsigned char* at = m_pData + m_nAt;
        plane = Plane4{LoadFloat(at), LoadFloat(at + 4), LoadFloat(at + 8), LoadFloat(at + 12)};
        m_nAt += 16;
        return true;
    }

private:
    // Little-endian values of 1, 2 or 4 bytes (the widths a face record uses).
    static ZELDWORD Load(const unsigned char* at, int bytes)
    {
        switch (bytes)
        {
        case 1: return at[0];
        case 2: return ZELDWORD(at[0]) | (ZELDWORD(at[1]) << 8);
        case 4: return zelLoadLE32(at);
        default:
        {
            ZELDWORD value = 0;
            for (int i = 0; i < bytes; ++i)
                value |= static_cast<ZELDWORD>(at[i]) << (8 * i);
            return value;
        }
        }
    }

    static float LoadFloat(const unsigned char* at)
    {
        const ZELDWORD bits = zelLoadLE32(at);
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }

    const unsigned char* m_pData;
    ZELDWORD m_nSize;
    ZELDWORD m_nAt = 0;
};

} // namespace

void CZelVVtx3List_Partition::SaveFaces(T_ZELArray<unsigned char>& out) const
{
    out.Clear();
    const ZELDWORD faces = m_Faces.GetSize();
    ZELDWORD widest = faces;
    for (ZELDWORD i = 0; i < faces; ++i)
        widest = m_Faces[i]->GetIndexCount() > widest ? m_Faces[i]->GetIndexCount() : widest;
    const int bytes = widest <= 0xFF ? 1 : (widest <= 0xFFFF ? 2 : 4);
    PutBytes(out, static_cast<ZELDWORD>(bytes * 8), 1);
    PutBytes(out, faces, bytes);
    for (ZELDWORD i = 0; i < faces; ++i)
    {
        const CZelVFace* face = m_Faces[i];
        const ZELDWORD corners = face->GetIndexCount();
        PutBytes(out, corners, bytes);
        for (ZELDWORD k = 0; k < corners; ++k)
            PutBytes(out, face->GetIndices()[k], 2);
        PutPlane(out, face->GetPlane());
        const ZELDWORD edges = face->GetEdgeCount() < kMaxStoredEdges ? face->GetEdgeCount() : 0;
        PutBytes(out, edges, bytes);
        for (ZELDWORD e = 0; e < edges; ++e)
            PutPlane(out, *face->GetEdgePlane(e));
    }
}

int CZelVVtx3List_Partition::LoadFaces(const void* data, ZELDWORD size)
{
    if (data == nullptr)
        return 0;
    Reader reader(static_cast<const unsigned char*>(data), size);
    ZELDWORD width = 0;
    if (!reader.Get(width, 1) || (width != 8 && width != 16 && width != 32))
        return 0;
    const int bytes = static_cast<int>(width / 8);
    ClearFaceList();
    ZELDWORD faces = 0;
    if (!reader.Get(faces, bytes))
        return 1;
    // Corners are checked against the list as it is now; faces are checked again when read.
    const ZELDWORD vertices = m_pList != nullptr ? m_pList->GetVtxCount() : 0x10000;
    // Room for the faces the data can hold (a face takes at least a count, three corners and a
    // plane), so that the list does not grow face by face.
    const ZELDWORD room = std::min(faces, reader.Remaining() / (ZELDWORD(bytes) + 6 + 16));
    m_Faces.SetSize(m_Faces.GetSize() + room);
    m_Faces.SetSize(m_Faces.GetSize() - room);
    T_ZELArray<ZELWORD> corners;
    for (ZELDWORD f = 0; f < faces; ++f)
    {
        ZELDWORD count = 0;
        if (!reader.Get(count, bytes) || count > reader.Remaining() / 2)
            break;
        corners.SetSize(count);
        if (corners.GetSize() != count)
            break;
        ZELWORD* corner = corners.GetData();
        // The count was checked against the bytes left: every corner is there.
        ZELDWORD highest = 0;
        for (ZELDWORD k = 0; k < count; ++k)
        {
            ZELDWORD value = 0;
            reader.Get(value, 2);
            corner[k] = static_cast<ZELWORD>(value);
            highest = std::max(highest, value);
        }
        const bool fits = count >= 3 && highest < vertices;
        Plane4 plane{};
        if (!reader.GetPlane(plane))
            break;
        ZELDWORD edges = 0;
        const bool haveEdges = reader.Get(edges, bytes);
        if (!fits)
        {
            // A face that does not fit the list is skipped along with its edge planes.
            for (ZELDWORD e = 0; haveEdges && e < edges && reader.GetPlane(plane); ++e)
            {
            }
            continue;
        }
        CZelVFace* face = new CZelVFace(this, count, corners.GetData(), 0, &plane);
        // As many edge planes as are stored and the data holds, sized once.
        const ZELDWORD stored = haveEdges ? std::min(edges, reader.Remaining() / 16) : 0;
        if (stored != 0)
        {
            face->SetEdgeCount(stored);
            Plane4 edge{};
            for (ZELDWORD e = 0; e < stored && reader.GetPlane(edge); ++e)
                face->SetEdge(e, edge);
        }
        m_Faces.Add(face);
        if (!haveEdges)
            break;
    }
    return 1;
}
