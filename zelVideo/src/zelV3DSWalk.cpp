// The 3DS reader's chunk walk: reading within a chunk, the table of chunk ids, and the handlers
// of meshes, colours, lights and cameras.
#include "zelV3DSWalk.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "zelConsole.h"
#include "zelException.h"
#include "zelStream.h"
#include "zelV3DS.h"
#include "zelVLight.h"
#include "zelVMath.h"
#include "zelVModel.h"
#include "zelVideoEngine.h"

namespace
{

constexpr const char* kShortRead = "The 3DS input stream unexpectedly failed. This could mean the 3DS file is corrupt";
// Strings are looked at for their terminating zero at most this far.
constexpr ZELDWORD kMaxString = 1023;

// The format must hold a %s exactly when text is given, since the two calls pass different
// arguments. Text too long for the buffer is cut, still with its terminating zero.
std::string Hex(const char* format, ZELWORD id, const char* text = nullptr)
{
    char buffer[2048];
    if (text != nullptr)
        std::snprintf(buffer, sizeof buffer, format, unsigned(id), text);
    else
        std::snprintf(buffer, sizeof buffer, format, unsigned(id));
    return buffer;
}

// Turns one point from the file's axes into the model's, with the same matrix GetAxisConversion
// hands out, so lights and cameras agree with whatever else uses that matrix.
VTriple Converted(const VTriple& p)
{
    float turn[16];
    CZel3DS::GetAxisConversion(turn);
    VTriple out;
    TransformPoints(&p, &out, turn, 1);
    return out;
}

} // namespace

// --- the loader ---

CZel3DS::CZel3DS() = default;

// The loader owns the strings in the list, because AddMaterialPaths fills it with its own copies.
CZel3DS::~CZel3DS()
{
    for (ZELDWORD i = 0; i < m_aMaterialPaths.GetSize(); ++i)
        delete m_aMaterialPaths[i];
}

// Adds to the paths already held. Each string is copied, so the caller keeps ownership of its own;
// null entries are left out.
void CZel3DS::AddMaterialPaths(const T_ZELArray<CZelString*>& paths)
{
    for (ZELDWORD i = 0; i < paths.GetSize(); ++i)
    {
        if (paths[i] != nullptr)
            m_aMaterialPaths.Add(new CZelString(*paths[i]));
    }
}

// Does nothing, without an error, when the engine or target is of another kind, the stream is null
// or the model has no vertex heap. The walk lives only for this call and borrows the path list.
void CZel3DS::Load(CZelEngine* engine, CZelStream* stream, ZELDWORD /*length*/, CZelObject* target)
{
    CZelVideoEngine* video = dynamic_cast<CZelVideoEngine*>(engine);
    CZelVModel* model = dynamic_cast<CZelVModel*>(target);
    if (video == nullptr || stream == nullptr || model == nullptr || model->GetVertexHeap() == nullptr)
        return;
    CZel3DSWalk walk(*this, video, stream, model, m_aMaterialPaths);
    walk.Run();
}

void CZel3DS::Save(CZelEngine*, CZelStream*, CZelObject*) {}

void CZel3DS::GetAxisConversion(float out[16])
{
    MatrixRotationAxis(VTriple{1.0f, 0.0f, 0.0f}, kAxisAngle, out);
}

// --- the walk ---

CZel3DSWalk::CZel3DSWalk(CZel3DS& loader, CZelVideoEngine* engine, CZelStream* stream, CZelVModel* model,
                         const T_ZELArray<CZelString*>& materialPaths)
    : m_Loader(loader), m_pEngine(engine), m_pStream(stream), m_pModel(model), m_MaterialPaths(materialPaths)
{
    // Keeps everything up to and including the last separator of either kind: "maps/a.3ds" gives
    // "maps/". A source without a separator leaves the folder empty.
    const std::string source = stream->GetSourceLocation().GetString();
    const std::size_t cut = source.find_last_of("/\\");
    if (cut != std::string::npos)
        m_StreamFolder = source.substr(0, cut + 1);
    // The stream may have been read from already, so all later positions count from here. If
    // nothing is left the size is 0 and WalkChunks returns at once.
    m_nStart = stream->GetTotalBytesProcessed();
    const ZELDWORD total = stream->GetTotalStreamSize();
    m_nSize = total > m_nStart ? total - m_nStart : 0;
}

CZel3DSWalk::~CZel3DSWalk() = default;

void CZel3DSWalk::Run()
{
    try
    {
        WalkChunks();
    }
    catch (const CZelException&)
    {
        // A short read or an unsupported version: what was read so far is kept.
    }
    // An object is otherwise finished only when the next one begins, so the last one still waits
    // here. This comes before the key-frame nodes are built, as those place meshes by object name.
    FinishObject();
    BuildKeyframes();
    m_pModel->FreePartitionlessStates();
    // Objects sharing a material made state nodes that compare equal; one node each keeps
    // the drawing to one state change per material.
    m_pModel->DefragmentStateData();
    m_pModel->InvalidateIdentityBounds();
    m_pModel->InvalidateBounds();
    WhitenTexturedStates();
}

// Offset from the load's start, the same scale as m_nChunkEnd and m_nSize.
ZELDWORD CZel3DSWalk::Position()
{
    const ZELDWORD processed = m_pStream->GetTotalBytesProcessed();
    return processed > m_nStart ? processed - m_nStart : 0;
}

// Gives 0 rather than a wrapped unsigned number when the position is at or past the chunk's end.
ZELDWORD CZel3DSWalk::LeftInChunk()
{
    const ZELDWORD at = Position();
    return m_nChunkEnd > at ? m_nChunkEnd - at : 0;
}

// A request beyond the chunk throws Damaged before a byte is consumed, which costs only that
// chunk. A stream that delivers less than asked throws the other exception, which WalkChunks does
// not catch, so the whole walk ends.
void CZel3DSWalk::Read(void* out, ZELDWORD count)
{
    if (count > LeftInChunk())
        throw Damaged{};
    if (m_pStream->ReadDirect(count, out) != count)
        ZEL_THROW(2, kShortRead);
}

// Puts the low byte first whatever the machine's own order: the bytes 34 12 give 0x1234.
ZELWORD CZel3DSWalk::ReadU16()
{
    unsigned char b[2];
    Read(b, 2);
    return ZELWORD(b[0] | (b[1] << 8));
}

ZELDWORD CZel3DSWalk::ReadU32()
{
    unsigned char b[4];
    Read(b, 4);
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return ZELDWORD(b[0]) | (ZELDWORD(b[1]) << 8) | (ZELDWORD(b[2]) << 16) | (ZELDWORD(b[3]) << 24);
}

// The four bytes are taken as the bit pattern of an IEEE float and copied over, not converted:
// 0x3F800000 becomes 1.0.
float CZel3DSWalk::ReadFloat()
{
    const ZELDWORD bits = ReadU32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

VTriple CZel3DSWalk::ReadTriple()
{
    VTriple v;
    v.x = ReadFloat();
    v.y = ReadFloat();
    v.z = ReadFloat();
    return v;
}

// Checks the room left before each byte, so a missing zero does not raise Damaged, and an
// exhausted chunk gives an empty string. The terminating zero is consumed but not returned.
std::string CZel3DSWalk::ReadString()
{
    // Byte by byte up to the zero, the limit or the chunk's end: a string without its zero
    // ends there.
    std::string text;
    for (ZELDWORD i = 0; i < kMaxString && LeftInChunk() > 0; ++i)
    {
        char c;
        Read(&c, 1);
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

// Moves forward only; an end already reached or passed leaves the stream where it is.
void CZel3DSWalk::SkipTo(ZELDWORD end)
{
    const ZELDWORD at = Position();
    if (end > at)
        m_pStream->FastForward(end - at);
}

// Type and priority arrive as plain ints and are cast here, so callers must pass the console's own
// enumerators.
void CZel3DSWalk::Log(const std::string& text, int type, int priority)
{
    m_Loader.Log(CZelString(text.c_str()), EZelConMsgType(type), EZelConMsgPriority(priority));
}

// Walks the file as one flat sequence with no stack of open containers. Entering a container just
// leaves the position after its header or own data, so its first child is the next chunk read.
// What a child belongs to is therefore known only from the current object, material, light,
// key-frame and target pointers the handlers leave behind.
void CZel3DSWalk::WalkChunks()
{
    for (;;)
    {
        const ZELDWORD start = Position();
        // The first test keeps the unsigned subtraction from wrapping; the second ends the walk
        // when no whole header (two bytes of id, four of length) is left.
        if (start >= m_nSize || m_nSize - start < 6)
            return;
        // Read refuses anything beyond m_nChunkEnd, so the end is first set to cover just the
        // header.
        m_nChunkEnd = start + 6;
        const ZELWORD id = ReadU16();
        const ZELDWORD length = ReadU32();
        // The stored length counts the header too. A smaller value would wrap the subtraction
        // below into a huge data length.
        if (length < 6)
            return;
        const ZELDWORD dataLength = length - 6;
        // The chunk's data as far as the stream holds it; data chunks must fit whole, while a
        // container cut by the end of a short file still gives the children before the cut.
        const ZELDWORD left = m_nSize - Position();
        // For a chunk at 100 with length 16, the header ends at 106 and the data at 116. If the
        // stream holds only 4 more bytes, the end becomes 110. Choosing the smaller length before
        // adding keeps an enormous stored length from overflowing the sum.
        m_nChunkEnd = Position() + (dataLength < left ? dataLength : left);
        std::string message;
        After after;
        try
        {
            after = Handle(id, dataLength, message);
        }
        catch (const Damaged&)
        {
            Log(Hex("(%04x) - Chunk damaged, skipped", id), ZEL_MSG_WARNING, ZEL_PRI_NORMAL);
            // Wherever the handler stopped, the skip below goes on to this chunk's end, so the
            // next chunk is read from its proper start.
            after = After::Skip;
        }
        if (!message.empty())
            Log(message, ZEL_MSG_INFO, ZEL_PRI_LOW);
        m_Loader.LogProgress(m_pStream->GetTotalBytesProcessed(), m_pStream->GetTotalStreamSize());
        if (after == After::Stop)
            return;
        if (after == After::Skip)
            SkipTo(m_nChunkEnd);
        // Every chunk consumes at least its header, so the walk always moves on.
        if (Position() <= start)
            return;
    }
}

// Does the work of one chunk and tells the walk how to go on. The chunk's end was cut to what the
// stream holds, so a data length of 100 with 40 bytes left fails the test for whole, and chunks
// that are read then end the walk. Text put in message is logged by the caller.
CZel3DSWalk::After CZel3DSWalk::Handle(ZELWORD id, ZELDWORD dataLength, std::string& message)
{
    // Chunks whose data is read (rather than entered) must lie wholly inside the stream.
    const bool whole = dataLength <= LeftInChunk();
    switch (id)
    {
    case 0x4D4D: // main
    case 0x3D3D: // editor data
    case 0x4100: // triangle mesh
    case 0xA200: // texture map 1
    case 0xB000: // key-frame section
        return After::Enter;
    case 0xB002: // object node: its chunks never reach the node before
        // The new node gets its record only at its id chunk (0xB030). Until then, header, name,
        // pivot and track chunks find null and are skipped.
        m_pCurrentKeyframe = nullptr;
        return After::Enter;
    case 0x0002: // file version
    {
        if (!whole)
            return After::Stop;
        const ZELDWORD version = ReadU32();
        // Not a Damaged, so it passes through WalkChunks and ends the walk in Run.
        if (version != 3)
            ZEL_THROW(1, "3DS version not supported");
        return After::Skip;
    }
    // Passed over like unknown ids, but without the log message the default case writes.
    case 0x3D3E:
    case 0x0100:
    case 0x0000:
    case 0x4150:
    case 0xA087:
    case 0xA08A:
    case 0xA100:
    case 0xA351:
    case 0xA353: return whole ? After::Skip : After::Stop;
    case 0x4000: // named object
    {
        // The object before must be completed while m_pObject and m_ObjectName still describe it;
        // both are replaced below.
        FinishObject();
        m_pObject = std::make_unique<CZel3DSObject>();
        MatrixIdentity(m_pObject->matrix);
        // Without these resets, a spotlight or colour chunk in this object could still change the
        // light of an earlier one.
        m_pCurrentLight = nullptr;
        m_pColourTarget = nullptr;
        m_ObjectName = ReadString();
        message = Hex("(%04x) - Loading object '%s'", id, m_ObjectName.c_str());
        return After::Enter;
    }
    case 0x4110: return whole ? ReadVertices() : After::Stop;
    case 0x4120: return whole ? ReadFaces() : After::Stop;
    case 0x4130: return whole ? ReadFaceMaterials() : After::Stop;
    case 0x4140: return whole ? ReadTexCoords() : After::Stop;
    case 0x4160: return whole ? ReadLocalAxes() : After::Stop;
    case 0x4600: return ReadLight();
    case 0x4610: return whole ? ReadSpotlight() : After::Stop;
    case 0x4700: return whole ? ReadCamera() : After::Stop;
    case 0xAFFF: // material block
    {
        m_Materials.push_back(std::make_unique<CZel3DSMaterial>());
        m_pCurrentMaterial = m_Materials.back().get();
        // Colours and percentages that follow must not land in the material before.
        m_pColourTarget = nullptr;
        m_pPercentTarget = nullptr;
        return After::Enter;
    }
    case 0xA000: // material name
    {
        if (!whole)
            return After::Stop;
        if (m_pCurrentMaterial == nullptr)
            return After::Skip;
        m_pCurrentMaterial->name = ReadString();
        // emplace leaves an existing entry alone, so with two materials of one name, lookups find
        // the first. The second stays in m_Materials.
        m_MaterialsByName.emplace(m_pCurrentMaterial->name, m_pCurrentMaterial);
        return After::Skip;
    }
    case 0xA010:
    case 0xA020:
    case 0xA030:
        if (m_pCurrentMaterial == nullptr)
            return After::Skip;
        // The colour itself comes in a child chunk, 0x0010 or 0x0011, which ReadColour stores
        // through this pointer.
        m_pColourTarget = id == 0xA010   ? &m_pCurrentMaterial->ambient
                          : id == 0xA020 ? &m_pCurrentMaterial->diffuse
                                         : &m_pCurrentMaterial->specular;
        return After::Enter;
    case 0x0010: return whole ? ReadColour(false) : After::Stop;
    case 0x0011: return whole ? ReadColour(true) : After::Stop;
    case 0xA050: // transparency
        if (m_pCurrentMaterial == nullptr)
            return After::Skip;
        m_pPercentTarget = &m_pCurrentMaterial->transparency;
        return After::Enter;
    case 0x0030: // integer percentage
    {
        if (!whole)
            return After::Stop;
        const ZELWORD percent = ReadU16();
        if (m_pPercentTarget != nullptr)
        {
            *m_pPercentTarget = float(percent) * 0.01f;
            // One use only: the texture map container is entered as well, and a percentage among
            // its children would otherwise overwrite the transparency. A stored 50 becomes 0.5.
            m_pPercentTarget = nullptr;
        }
        return After::Skip;
    }
    case 0xA300: // map file name
    {
        if (!whole)
            return After::Stop;
        if (m_pCurrentMaterial == nullptr)
            return After::Skip;
        LoadMap(ReadString());
        return After::Skip;
    }
    case 0xA354:
    case 0xA356:
    case 0xA358:
    case 0xA35A:
    case 0xA35C:
    {
        if (!whole)
            return After::Stop;
        if (m_pCurrentMaterial == nullptr)
            return After::Skip;
        const float value = ReadFloat();
        CZel3DSMaterial& m = *m_pCurrentMaterial;
        // The U scale goes to the second coordinate's scale and the V scale to the first.
        (id == 0xA354   ? m.tScale
         : id == 0xA356 ? m.sScale
         : id == 0xA358 ? m.sOffset
         : id == 0xA35A ? m.tOffset
                        : m.mapAngle) = value;
        // Rebuilt after every single value, since the chunks can come in any order and nothing
        // marks the last one.
        RebuildTextureMatrix();
        return After::Skip;
    }
    case 0xB030: // node id
    {
        if (!whole)
            return After::Stop;
        m_Keyframes.push_back(std::make_unique<CZel3DSKeyframeChunk>());
        m_pCurrentKeyframe = m_Keyframes.back().get();
        m_pCurrentKeyframe->nodeId = ReadU16();
        return After::Skip;
    }
    case 0xB010:
    case 0xB011:
    case 0xB013:
    case 0xB020:
    case 0xB021:
    case 0xB022:
    {
        if (!whole)
            return After::Stop;
        if (m_pCurrentKeyframe == nullptr)
            return After::Skip;
        if (id == 0xB010)
            return ReadNodeHeader(id, message);
        if (id == 0xB011)
            return ReadInstanceName(id, message);
        if (id == 0xB013)
        {
            m_pCurrentKeyframe->pivot = ReadTriple();
            return After::Skip;
        }
        // The number is the count of values in each key: three for position and scale, four for
        // rotation.
        if (id == 0xB020)
            return ReadTrack(m_pCurrentKeyframe->positionKeys, 3);
        if (id == 0xB021)
            return ReadTrack(m_pCurrentKeyframe->rotationKeys, 4);
        return ReadTrack(m_pCurrentKeyframe->scaleKeys, 3);
    }
    default: message = Hex("(%04x) - Chunk ignored", id); return whole ? After::Skip : After::Stop;
    }
}

CZel3DSWalk::After CZel3DSWalk::ReadVertices()
{
    if (m_pObject == nullptr)
        return After::Skip;
    const ZELDWORD count = ReadU16();
    // Twelve bytes per vertex, three floats: 100 vertices need 1200 bytes. Testing before the
    // resize leaves the object unchanged when the count is wrong.
    if (ZELDWORD(count) * 12 > LeftInChunk())
        throw Damaged{};
    CZel3DSObject& object = *m_pObject;
    object.vertices.resize(count);
    for (ZELDWORD i = 0; i < count; ++i)
        object.vertices[i] = ReadTriple();
    // Coordinates read before the vertices have nothing to belong to.
    object.texCoords.assign(count, VDouble{0.0f, 0.0f});
    // The coordinates were just reset to zero, one per vertex, so any flag from an earlier list no
    // longer holds.
    object.hasTexCoords = false;
    return After::Skip;
}

CZel3DSWalk::After CZel3DSWalk::ReadFaces()
{
    if (m_pObject == nullptr)
        return After::Skip;
    const ZELDWORD count = ReadU16();
    // Eight bytes per face: three 16-bit vertex numbers and the edge flags.
    if (count * 8 > LeftInChunk())
        throw Damaged{};
    CZel3DSObject& object = *m_pObject;
    object.indices.resize(std::size_t(count) * 3);
    // Entries go by face number, so those made for an earlier face list would name the wrong
    // faces.
    object.faceStates.clear();
    for (ZELDWORD f = 0; f < count; ++f)
    {
        for (int k = 0; k < 3; ++k)
            object.indices[3 * f + k] = ReadU16();
        ReadU16(); // edge flags
    }
    // The face list's own chunks (material groups, smoothing) follow.
    return After::Enter;
}

// Assigns one material's state record to the faces listed. The face list must have been read
// first, as without indices the face count is 0 and every number is passed over.
CZel3DSWalk::After CZel3DSWalk::ReadFaceMaterials()
{
    if (m_pObject == nullptr)
        return After::Skip;
    const std::string name = ReadString();
    const ZELDWORD count = ReadU16();
    if (count * 2 > LeftInChunk())
        throw Damaged{};
    CZel3DSObject& object = *m_pObject;
    CZel3DSStateNode* record = StateRecord(m_ObjectName, FindMaterial(name));
    const std::size_t faces = object.indices.size() / 3;
    for (ZELDWORD i = 0; i < count; ++i)
    {
        const ZELWORD face = ReadU16();
        // Numbers of faces the object does not have name nothing.
        if (face >= faces)
            continue;
        // Grows only as far as needed: with 2 entries, face 5 makes it 6 long and leaves 2 to 4
        // null. The list can thus be shorter than the face count. A face listed again takes the
        // later record.
        if (object.faceStates.size() <= face)
            object.faceStates.resize(std::size_t(face) + 1, nullptr);
        object.faceStates[face] = record;
    }
    return After::Skip;
}

CZel3DSWalk::After CZel3DSWalk::ReadTexCoords()
{
    if (m_pObject == nullptr)
        return After::Skip;
    const ZELDWORD count = ReadU16();
    if (count * 8 > LeftInChunk())
        throw Damaged{};
    CZel3DSObject& object = *m_pObject;
    // Pairs beyond the vertex count are left for the skip: of 8 pairs for 6 vertices, 6 are
    // stored. With fewer pairs than vertices, the rest keep their present values.
    const std::size_t stored = count < object.vertices.size() ? count : object.vertices.size();
    for (std::size_t i = 0; i < stored; ++i)
    {
        object.texCoords[i].x = ReadFloat();
        object.texCoords[i].y = ReadFloat();
    }
    object.hasTexCoords = object.hasTexCoords || stored > 0;
    return After::Skip;
}

CZel3DSWalk::After CZel3DSWalk::ReadLocalAxes()
{
    if (m_pObject == nullptr)
        return After::Skip;
    float values[12];
    for (float& v : values)
        v = ReadFloat();
    // X axis, Y axis, Z axis and origin are the matrix's columns.
    float* m = m_pObject->matrix;
    for (int column = 0; column < 4; ++column)
    {
        // The file gives three values per column, the matrix holds four: the origin, values 9 to
        // 11, goes to elements 12 to 14, and the last row is filled in as 0, 0, 0, 1.
        for (int row = 0; row < 3; ++row)
            m[4 * column + row] = values[3 * column + row];
        m[4 * column + 3] = column == 3 ? 1.0f : 0.0f;
    }
    m_pObject->hasMatrix = true;
    return After::Skip;
}

CZel3DSWalk::After CZel3DSWalk::ReadColour(bool bytes)
{
    if (m_pColourTarget == nullptr)
        return After::Skip;
    Color4 colour;
    if (bytes)
    {
        unsigned char c[3];
        Read(c, 3);
        // Bytes are scaled to the range 0 to 1, so 51 becomes 0.2; the float form is stored as
        // read. Neither form carries alpha, which is set to 1.
        colour = Color4{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f};
    }
    else
    {
        const VTriple v = ReadTriple();
        colour = Color4{v.x, v.y, v.z, 1.0f};
    }
    *m_pColourTarget = colour;
    // The address tells a light's colour from a material's slot. The light already exists by now,
    // so it is given the colour directly.
    if (m_pColourTarget == &m_LightColour && m_pCurrentLight != nullptr)
        m_pCurrentLight->SetDiffuseColor(colour);
    return After::Skip;
}

// Adds a point light and makes it current, so that the colour and spotlight chunks entered after
// it change this light.
CZel3DSWalk::After CZel3DSWalk::ReadLight()
{
    const VTriple position = ReadTriple();
    CZelVLight* light = m_pModel->AddLight(nullptr);
    m_pCurrentLight = light;
    if (light == nullptr)
        return After::Skip; // no render context: the light and its chunks are left out
    light->SetType(zelVideoNamespace::ZEL_LIGHT_POINT);
    light->SetConstantAttenuation(0.0f);
    light->SetAmbientColor(Color4{0, 0, 0, 1});
    light->SetDiffuseColor(Color4{1, 1, 1, 1});
    light->SetPosition(Converted(position));
    // A colour chunk among the light's own chunks is the light's colour.
    m_LightColour = Color4{1, 1, 1, 1};
    m_pColourTarget = &m_LightColour;
    return After::Enter;
}

CZel3DSWalk::After CZel3DSWalk::ReadSpotlight()
{
    if (m_pCurrentLight == nullptr)
        return After::Skip;
    const VTriple target = Converted(ReadTriple());
    // Read only to get past it to the falloff.
    ReadFloat(); // hotspot
    const float falloff = ReadFloat();
    // The light's direction points from the lit scene toward the light, so that the cone's
    // axis, its negation, points at the target.
    const VTriple position = m_pCurrentLight->GetPosition();
    VTriple direction{position.x - target.x, position.y - target.y, position.z - target.z};
    const float length = std::sqrt(VectorDotProduct(direction, direction));
    // A light at (0, 10, 0) aimed at the origin gets the direction (0, 1, 0). When light and
    // target coincide the length is 0; the division is avoided and the direction stays as it was,
    // though the light still becomes a spot.
    if (length > 0.0f && std::isfinite(length))
        m_pCurrentLight->SetDirection(VTriple{direction.x / length, direction.y / length, direction.z / length});
    m_pCurrentLight->SetType(zelVideoNamespace::ZEL_LIGHT_SPOT);
    m_pCurrentLight->SetSpotCutoff(falloff);
    return After::Skip;
}

CZel3DSWalk::After CZel3DSWalk::ReadCamera()
{
    const VTriple eye = Converted(ReadTriple());
    const VTriple centre = Converted(ReadTriple());
    // Bank and lens are not used, but reading them makes a chunk too short to hold them Damaged
    // before a camera is added.
    ReadFloat(); // bank
    ReadFloat(); // lens
    m_pModel->AddCamera(m_ObjectName.c_str(), eye, centre);
    return After::Skip;
}
