// The VRML writer: the model's lights, then one Transform with one Shape per partition, then the
// model's textures as PNG files beside the output.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "zelStream.h"
#include "zelVContext.h"
#include "zelVEnvNode.h"
#include "zelVFace.h"
#include "zelVLight.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVRML.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVtxBufferLock.h"
#include "zelVideoEngine.h"

using namespace zelVideoNamespace;

namespace
{

// Text collected and handed to the stream in large pieces; the first piece the stream does not
// take whole ends the output.
class CTextOut
{
public:
    explicit CTextOut(CZelStream* stream) : m_pStream(stream) {}

    void Add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (m_bFailed)
            return;
        char small[256];
        va_list args;
        va_start(args, format);
        const int length = std::vsnprintf(small, sizeof small, format, args);
        va_end(args);
        if (length < 0)
            return;
        if (std::size_t(length) < sizeof small)
            m_Text.append(small, std::size_t(length));
        else
        {
            std::string large(std::size_t(length) + 1, '\0');
            va_start(args, format);
            std::vsnprintf(large.data(), large.size(), format, args);
            va_end(args);
            m_Text.append(large.data(), std::size_t(length));
        }
        if (m_Text.size() >= kPiece)
            Flush();
    }

    void Flush()
    {
        if (m_bFailed || m_Text.empty())
            return;
        const ZELDWORD length = ZELDWORD(m_Text.size());
        if (m_pStream->WriteDirect(length, m_Text.data()) != length)
            m_bFailed = true;
        m_Text.clear();
    }

    bool Failed() const { return m_bFailed; }

private:
    static constexpr std::size_t kPiece = 64 * 1024;
    CZelStream* m_pStream;
    std::string m_Text;
    bool m_bFailed = false;
};

// A vertex as the file lists it: position, normal, texture coordinate.
struct VRMLVtx
{
    float v[8];
};

// Equal within 0.001 in all eight numbers.
bool SameVertex(const VRMLVtx& a, const VRMLVtx& b)
{
    for (int i = 0; i < 8; ++i)
    {
        if (!(std::fabs(a.v[i] - b.v[i]) <= 0.001f))
            return false;
    }
    return true;
}

// The records of one partition: a corner reuses the first record (in the order they were
// made) that is within 0.001 in every number, else it becomes a new record. Records are filed
// by their position in cells 0.002 wide, so a corner is compared only with the records of its
// own and the neighbouring cells instead of with every record.
class CVertexRecords
{
public:
    int Add(const VRMLVtx& vertex)
    {
        long long cell[3];
        const bool filed = CellOf(vertex, cell);
        if (filed)
        {
            int found = -1;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dz = -1; dz <= 1; ++dz)
                    {
                        const auto entry = m_Cells.find(Key{cell[0] + dx, cell[1] + dy, cell[2] + dz});
                        if (entry == m_Cells.end())
                            continue;
                        // Each cell lists its records in the order they were made.
                        for (int index : entry->second)
                        {
                            if (found >= 0 && index >= found)
                                break;
                            if (SameVertex(m_Records[std::size_t(index)], vertex))
                            {
                                found = index;
                                break;
                            }
                        }
                    }
            if (found >= 0)
                return found;
        }
        const int index = int(m_Records.size());
        m_Records.push_back(vertex);
        // A position that is not finite matches nothing, so it need not be found again.
        if (filed)
            m_Cells[Key{cell[0], cell[1], cell[2]}].push_back(index);
        return index;
    }

    const std::vector<VRMLVtx>& Records() const { return m_Records; }

private:
    struct Key
    {
        long long x, y, z;
        bool operator==(const Key& other) const { return x == other.x && y == other.y && z == other.z; }
    };
    struct KeyHash
    {
        std::size_t operator()(const Key& k) const
        {
            std::size_t h = std::hash<long long>()(k.x);
            h = h * 1000003u ^ std::hash<long long>()(k.y);
            return h * 1000003u ^ std::hash<long long>()(k.z);
        }
    };

    // Values within 0.001 of each other land in the same or neighbouring cells; the clamp keeps
    // that true for huge values (they merely share a cell).
    static bool CellOf(const VRMLVtx& vertex, long long cell[3])
    {
        for (int i = 0; i < 3; ++i)
        {
            const double scaled = std::floor(double(vertex.v[i]) * 500.0);
            if (!std::isfinite(scaled))
                return false;
            const double limit = 1e15;
            cell[i] = static_cast<long long>(scaled < -limit ? -limit : (scaled > limit ? limit : scaled));
        }
        return true;
    }

    std::vector<VRMLVtx> m_Records;
    std::unordered_map<Key, std::vector<int>, KeyHash> m_Cells;
};

// A material name as a file name and url: separators and control characters become '_', so
// the image lands in the output's folder and the url line stays one quoted string.
std::string FileNameOf(const char* name)
{
    std::string out = name != nullptr ? name : "";
    for (char& c : out)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F)
            c = '_';
    }
    return out;
}

void WriteLights(CTextOut& out, const CZelVEnvNode* environment)
{
    if (environment == nullptr)
        return;
    int counter = 0;
    for (ZELDWORD i = 0; i < environment->GetLightCount(); ++i)
    {
        const CZelVLight* light = environment->GetLightByIndex(i);
        if (light == nullptr)
            continue;
        const ELightType type = light->GetType();
        const char* prefix = nullptr;
        const char* node = nullptr;
        switch (type)
        {
        case ZEL_LIGHT_POINT:
            prefix = "FPoint";
            node = "PointLight";
            break;
        case ZEL_LIGHT_DIRECTIONAL:
            prefix = "FDirectional";
            node = "DirectionalLight";
            break;
        case ZEL_LIGHT_SPOT:
            prefix = "FSpotLight";
            node = "SpotLight";
            break;
        default: continue;
        }
        ++counter;
        const Color4 colour = light->GetDiffuseColor();
        out.Add("DEF %s%02d %s {\r\n", prefix, counter, node);
        out.Add("  intensity 1\r\n");
        out.Add("  color %f %f %f\r\n", colour.r, colour.g, colour.b);
        if (type != ZEL_LIGHT_POINT)
        {
            const VTriple d = light->GetDirection();
            out.Add("  direction %f %f %f\r\n", d.x, d.y, d.z);
        }
        if (type != ZEL_LIGHT_DIRECTIONAL)
        {
            const VTriple p = light->GetPosition();
            out.Add("  location %f %f %f\r\n", p.x, p.y, p.z);
        }
        if (type == ZEL_LIGHT_SPOT)
        {
            // The light holds degrees; VRML wants radians.
            const float angle = light->GetSpotCutoff() * 3.1415927f / 180.0f;
            out.Add("  cutOffAngle %f\r\n", angle);
            out.Add("  beamWidth %f\r\n", angle);
        }
        out.Add("  on TRUE\r\n");
        out.Add("}\r\n");
    }
}

void WriteAppearance(CTextOut& out, const CZelVStateNode* state)
{
    const Color4 white{1.0f, 1.0f, 1.0f, 1.0f};
    const Color4 diffuse = state != nullptr ? state->GetDiffuse() : white;
    const Color4 specular = state != nullptr ? state->GetSpecular() : white;
    const Color4 ambient = state != nullptr ? state->GetAmbient() : white;
    out.Add("      appearance Appearance {\r\n");
    out.Add("        material Material {\r\n");
    out.Add("          diffuseColor %f %f %f\r\n", diffuse.r, diffuse.g, diffuse.b);
    out.Add("          specularColor %f %f %f\r\n", specular.r, specular.g, specular.b);
    out.Add("          transparency %f\r\n", 1.0f - ambient.a);
    out.Add("        }\r\n");
    if (state != nullptr && state->GetMaterial() != nullptr)
    {
        out.Add("          texture ImageTexture {\r\n");
        out.Add("          url \"%s.png\"\r\n", FileNameOf(state->GetMaterial()->GetName()).c_str());
        out.Add("          }\r\n");
    }
    out.Add("      }\r\n");
}

// Where a face's corners are read: the arrays of its vertex list (heap or plain), or the face's
// own positions.
struct CornerArrays
{
    const VTriple* positions = nullptr;
    const VTriple* normals = nullptr;
    const VDouble* texCoords = nullptr;
    ZELDWORD count = 0;
};

CornerArrays ArraysOf(const CZelVFace* face)
{
    CornerArrays arrays;
    CZelVVtx3List* list = face->GetVertexListObject();
    if (list == nullptr)
    {
        arrays.positions = face->GetVertices();
        arrays.count = face->GetVertexCount();
    }
    else if (list->GetVertexHeap() != nullptr)
    {
        arrays.positions = list->GetBufferVertices();
        arrays.normals = list->GetBufferNormals();
        arrays.texCoords = list->GetBufferTexCoords();
        arrays.count = list->GetVtxCount();
    }
    else
    {
        arrays.positions = list->GetVtxAry();
        arrays.normals = list->GetNormalAry();
        arrays.texCoords = list->GetTexCoordAry();
        arrays.count = list->GetVtxCount();
    }
    if (arrays.positions == nullptr)
        arrays.count = 0;
    return arrays;
}

// The partition's faces as rows of record numbers, merging equal vertices into one record.
void CollectFaces(CZelVVtx3List_Partition* partition, CZelVVertexBuffer* heldHeap, CVertexRecords& records,
                  std::vector<std::vector<int>>& rows)
{
    partition->EnsureFaceList(1);
    for (ZELDWORD f = 0; f < partition->GetFaceCount(); ++f)
    {
        const CZelVFace* face = partition->GetFace(f);
        if (face == nullptr)
            continue;
        // A face of another heap than the partition's list: hold that one as well.
        CZelVVtx3List* list = face->GetVertexListObject();
        CZelVVertexBuffer* heap = list != nullptr ? list->GetVertexHeap() : nullptr;
        CZelVVtxBufferLock faceLock(heap != heldHeap ? heap : nullptr, CZelVVertexBuffer::kLockRead);
        const CornerArrays arrays = ArraysOf(face);
        const ZELWORD* indices = face->GetIndices();
        const ZELDWORD corners = face->GetIndexCount() != 0 ? face->GetIndexCount() : face->GetVertexCount();
        std::vector<int>& row = rows.emplace_back();
        for (ZELDWORD i = 0; i < corners; ++i)
        {
            const ZELDWORD index = (indices != nullptr && face->GetIndexCount() != 0) ? indices[i] : i;
            if (index >= arrays.count)
                continue; // a corner past its list has nothing to write
            VRMLVtx vertex{};
            vertex.v[0] = arrays.positions[index].x;
            vertex.v[1] = arrays.positions[index].y;
            vertex.v[2] = arrays.positions[index].z;
            if (arrays.normals != nullptr)
            {
                vertex.v[3] = arrays.normals[index].x;
                vertex.v[4] = arrays.normals[index].y;
                vertex.v[5] = arrays.normals[index].z;
            }
            if (arrays.texCoords != nullptr)
            {
                vertex.v[6] = arrays.texCoords[index].x;
                vertex.v[7] = arrays.texCoords[index].y;
            }
            row.push_back(records.Add(vertex));
        }
    }
}

void WriteShape(CTextOut& out, const CZelVSubdivisionInfo* subdivision, CZelVVtx3List_Partition* partition)
{
    std::string name = subdivision->GetName();
    name += "-";
    name += std::to_string(static_cast<int>(partition->GetID()));
    const char* s = name.c_str();

    CZelVVtx3List* list = partition->GetVtx3List();
    CZelVVertexBuffer* heap = list != nullptr ? list->GetVertexHeap() : nullptr;
    // The partition's vertices stay put while the shape is written.
    CZelVVtxBufferLock hold(heap, CZelVVertexBuffer::kLockRead);

    out.Add("DEF \"%s\" Transform {\r\n", s);
    out.Add("  children [\r\n");
    out.Add("     Shape {\r\n");
    WriteAppearance(out, list != nullptr ? list->GetStateNode() : nullptr);
    out.Add("      geometry DEF \"%s-Faces\" IndexedFaceSet {\r\n", s);
    out.Add("        ccw TRUE\r\n");
    out.Add("        solid TRUE\r\n");

    CVertexRecords merged;
    std::vector<std::vector<int>> rows;
    CollectFaces(partition, heap, merged, rows);
    const std::vector<VRMLVtx>& records = merged.Records();
    if (!records.empty())
    {
        out.Add("        coord DEF \"%s-Coord\" Coordinate { point [\r\n", s);
        for (const VRMLVtx& r : records)
            out.Add("          %f %f %f,\r\n", r.v[0], r.v[1], r.v[2]);
        out.Add("        ] }\r\n");
        out.Add("        normal DEF \"%s-Coord\" Normal { vector [\r\n", s);
        for (const VRMLVtx& r : records)
            out.Add("          %f %f %f,\r\n", r.v[3], r.v[4], r.v[5]);
        out.Add("        ] }\r\n");
        out.Add("        texCoord DEF \"%s-TexCoord\" TextureCoordinate { point [\r\n", s);
        for (const VRMLVtx& r : records)
            out.Add("          %f %f,\r\n", r.v[6], r.v[7]);
        out.Add("        ] }\r\n");
    }
    out.Add("        coordIndex [\r\n");
    for (const std::vector<int>& row : rows)
    {
        out.Add("           ");
        for (int index : row)
            out.Add("%d, ", index);
        out.Add(" -1,\r\n");
    }
    out.Add("        ]\r\n");
    out.Add("      }\r\n");
    out.Add("     }\r\n");
    out.Add("  ]\r\n");
    out.Add("}\r\n");
}

// Each material of the state nodes as folder + name + ".png", the folder being the output's
// location up to and with its last '/'.
void SaveTextures(CZelVideoEngine* engine, CZelStream* stream, const CZelVModel* model)
{
    const CZelString location = stream->GetSourceLocation();
    const std::string path = location.GetString();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return;
    const std::string folder = path.substr(0, slash + 1);
    T_ZELArray<CZelVMaterial*> materials;
    model->GetRelatedMaterials(materials);
    CZelVContext* context = engine->GetContext();
    for (ZELDWORD i = 0; context != nullptr && i < materials.GetSize(); ++i)
    {
        const std::string file = folder + FileNameOf(materials[i]->GetName()) + ".png";
        context->SaveMaterialFile(materials[i], ZEL_MATERIAL_PNG, file.c_str());
    }
    materials.ClearAndFreeHeap();
}

} // namespace

void CZelVRML::Save(CZelEngine* engine, CZelStream* stream, CZelObject* object)
{
    CZelVideoEngine* video = dynamic_cast<CZelVideoEngine*>(engine);
    CZelVModel* model = dynamic_cast<CZelVModel*>(object);
    if (video == nullptr || stream == nullptr || model == nullptr)
        return;
    CTextOut out(stream);
    out.Add("#VRML V2.0 utf8\r\n");
    out.Add("# Tumblix Export\r\n");
    WriteLights(out, model->GetEnvNode());
    for (CZelVSubdivisionInfo* subdivision = model->GetFirstSubdivision(); subdivision != nullptr;
         subdivision = subdivision->GetNext())
    {
        for (ZELDWORD p = 0; p < subdivision->GetPartitionCount(); ++p)
        {
            if (CZelVVtx3List_Partition* partition = subdivision->GetPartition(p))
                WriteShape(out, subdivision, partition);
        }
    }
    out.Flush();
    if (out.Failed())
    {
        Log(CZelString("Could not write the model to the stream.\r\n"), ZEL_MSG_ERROR, ZEL_PRI_NORMAL);
        return;
    }
    SaveTextures(video, stream, model);
}
