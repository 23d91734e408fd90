/*
 * Packs faces into the rectangles of a light-map texture and computes the light that falls on
 * them. Nodes form a binary tree: Insert splits free space until a leaf fits one element exactly,
 * and most other methods walk the tree and act on the leaves that hold an element. All nodes share
 * one buffer of three-byte lumels and one mutex handle, both passed down from the root.
 * ComputeLightMapUVs has to run before PopulateLumels, because shading turns those coordinates
 * back into points on the face. Each light then adds its share to a lumel, SmoothLumels averages
 * the result into a second buffer, and CreateTexture and AssignTexture hand it to the partitions.
 */
#include "zelVLightMapRectNode.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "zelMemory.h"
#include "zelVFace.h"
#include "zelVFindPoly.h"
#include "zelVLight.h"
#include "zelVLightMapProcessor.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVTexture.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVtx3List_PartitionVertices.h"
#include "zelVideoEngine.h"

namespace
{

// Tolerance per coordinate, not a distance: two corners count as the same when x, y and z each
// differ by no more than this.
constexpr float kSameVertex = 0.001f;
// Below this squared distance a lumel is taken to lie on the light itself, which avoids dividing
// by a length near zero.
constexpr float kMinSquaredDistance = 0.00001f;
// A ray that ends more than this short of its lumel was stopped by something in between.
constexpr float kShadowBias = 0.01f;
// Skip translucent faces, displaced subdivisions and those hidden from light-map rays; the heap
// is in its thread-safe mode and stays unlocked.
constexpr ZELDWORD kShadowRayFlags =
    ZEL_FINDPOLY_OPAQUE_ONLY | ZEL_FINDPOLY_OCTREE_ONLY | ZEL_FINDPOLY_NO_LOCK | ZEL_FINDPOLY_LIGHTMAP_CAST;

float Axis(const VTriple& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Drops the coordinate along the given axis and returns the other two. ShadeElement puts them back
// in the same pairing (axis 0 gives z and y, axis 1 gives x and z), so the two switches must
// change together.
void Planar(const VTriple& v, int axis, float& a, float& b)
{
    switch (axis)
    {
    case 0:
        a = v.z;
        b = v.y;
        break;
    case 1:
        a = v.x;
        b = v.z;
        break;
    default:
        a = v.x;
        b = v.y;
        break;
    }
}

// Limited to 0 ... 1; NaN counts as 0.
float Clamp01(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// Divisor for a light's strength. Directional lights use the constant term alone, since their ray
// length is just the processor's maximum and says nothing about a real distance.
float Attenuation(const CZelVLight* light, float distance)
{
    if (light->GetType() == zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL)
        return light->GetConstantAttenuation();
    return light->GetConstantAttenuation() + light->GetLinearAttenuation() * distance +
           light->GetQuadraticAttenuation() * distance * distance;
}

// The face's corner i as a vertex number of its list.
int CornerVertex(const CZelVFace* face, ZELDWORD i, ZELDWORD& vertex)
{
    if (face->GetIndices() == nullptr || i >= face->GetIndexCount())
        return 0;
    vertex = face->GetIndices()[i];
    return 1;
}

// Ambient and diffuse of the surface: the render state's, or its material's.
void SurfaceColours(const CZelVVtx3List_Partition* partition, Color4& ambient, Color4& diffuse)
{
    // White is the neutral factor, so a partition without a list or state node leaves the light's
    // own colours unchanged.
    ambient = Color4{1, 1, 1, 1};
    diffuse = Color4{1, 1, 1, 1};
    const CZelVVtx3List* list = partition->GetVtx3List();
    const CZelVStateNode* state = list != nullptr ? list->GetStateNode() : nullptr;
    if (state == nullptr)
        return;
    // A material takes precedence; the colours of the state node count only when it has none.
    if (const CZelVMaterial* material = state->GetMaterial())
    {
        ambient = material->GetAmbientColor();
        diffuse = material->GetDiffuseColor();
        return;
    }
    ambient = state->GetAmbient();
    diffuse = state->GetDiffuse();
}

} // namespace

CLightRectNode::CLightRectNode(CZelVLightMapProcessor* processor, CLightRectNode* parent)
    : m_pProcessor(processor), m_pParent(parent)
{
}

CLightRectNode::~CLightRectNode()
{
    delete m_pLeft;
    delete m_pRight;
    // Every node holds a copy of the same mutex handle, so the root alone destroys it. Children
    // have a parent and skip this step.
    if (m_pParent == nullptr)
        zelDestroyMutex(&m_hLock);
}

// Sets the bounds only. The free area is kept separately, and Insert works it out for the children
// it creates.
void CLightRectNode::SetRect(float x0, float y0, float x1, float y1)
{
    m_fX0 = x0;
    m_fY0 = y0;
    m_fX1 = x1;
    m_fY1 = y1;
}

// Finds room for the element and returns the leaf that took it, or null when nothing fits. Each
// node on the path down to that leaf subtracts the element's area from its own free area. A failed
// attempt subtracts nothing.
CLightRectNode* CLightRectNode::Insert(FaceArrayElement* element)
{
    if (element == nullptr)
        return nullptr;
    const float w = element->LumelWidth();
    const float h = element->LumelHeight();
    // A split node never holds an element itself; it offers the element to the left part first and
    // to the right part only if that fails.
    if (m_pLeft != nullptr)
    {
        CLightRectNode* taken = m_pLeft->Insert(element);
        if (taken == nullptr && m_pRight != nullptr)
            taken = m_pRight->Insert(element);
        if (taken != nullptr)
            m_fFreeArea -= w * h;
        return taken;
    }
    if (m_pElement != nullptr)
        return nullptr;
    const float width = m_fX1 - m_fX0;
    const float height = m_fY1 - m_fY0;
    if (width < w || height < h)
        return nullptr;
    // Only an exact fit takes the element; a larger leaf is split first. The comparison relies on
    // sizes that survive being added to the origin and subtracted again, as whole lumel counts do.
    if (width == w && height == h)
    {
        m_pElement = element;
        m_fFreeArea -= w * h;
        element->rectangle = this;
        return this;
    }
    m_pLeft = new CLightRectNode(m_pProcessor, this);
    m_pRight = new CLightRectNode(m_pProcessor, this);
    // Nodes created after the buffer was allocated must get the shared pointers here, as
    // ShareLumels has already passed.
    m_pLeft->m_pLumels = m_pRight->m_pLumels = m_pLumels;
    m_pLeft->m_hLock = m_pRight->m_hLock = m_hLock;
    // The right part starts one lumel after the left part ends: that line stays unused.
    if (width - w > height - h)
    {
        // Cuts across the direction with more room left over. For a 10 by 10 leaf at the origin
        // and a 4 by 6 element, 6 > 4 gives a left part of 4 by 10 and a right part from x = 5 to
        // 10. The recursive call then cuts the left part at height 6, which is the exact fit.
        m_pLeft->SetRect(m_fX0, m_fY0, m_fX0 + w, m_fY1);
        m_pRight->SetRect(m_fX0 + w + 1.0f, m_fY0, m_fX1, m_fY1);
    }
    else
    {
        m_pLeft->SetRect(m_fX0, m_fY0, m_fX1, m_fY0 + h);
        m_pRight->SetRect(m_fX0, m_fY0 + h + 1.0f, m_fX1, m_fY1);
    }
    for (CLightRectNode* child : {m_pLeft, m_pRight})
    {
        const float cw = child->m_fX1 - child->m_fX0;
        const float ch = child->m_fY1 - child->m_fY0;
        // When less than one lumel is left over, the right part ends before it starts. Its area
        // counts as 0, and its negative size makes Insert turn down any element of ordinary size.
        child->m_fFreeArea = (cw > 0.0f && ch > 0.0f) ? cw * ch : 0.0f;
    }
    CLightRectNode* taken = m_pLeft->Insert(element);
    if (taken != nullptr)
        m_fFreeArea -= w * h;
    return taken;
}

// Empties the leaf that holds the element but keeps the split, so the leaf can later take another
// element up to its own size.
void CLightRectNode::Remove(FaceArrayElement* element)
{
    if (element == nullptr)
        return;
    if (m_pElement == element)
    {
        m_pElement = nullptr;
        element->rectangle = nullptr;
        return;
    }
    if (m_pLeft != nullptr)
        m_pLeft->Remove(element);
    // A cleared back pointer shows that the left part has already found and released the element,
    // so the right part need not be searched.
    if (element->rectangle != nullptr && m_pRight != nullptr)
        m_pRight->Remove(element);
}

int CLightRectNode::HasElements() const
{
    if (m_pElement != nullptr)
        return 1;
    return (m_pLeft != nullptr && m_pLeft->HasElements()) || (m_pRight != nullptr && m_pRight->HasElements()) ? 1 : 0;
}

// Only the root allocates. Any other node, or a root that already has its buffer, just reports
// whether a buffer is present.
int CLightRectNode::AllocateLumels()
{
    if (m_pParent != nullptr || m_pLumels != nullptr)
        return m_pLumels != nullptr ? 1 : 0;
    float width = 0.0f, height = 0.0f;
    m_pProcessor->GetTextureSize(width, height);
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 3;
    unsigned char* lumels = static_cast<unsigned char*>(zelAllocateBuffer(bytes, __FILE__, __LINE__));
    if (lumels == nullptr)
        return 0;
    // 255 marks a lumel that no light has written yet. WriteLumel stops at 254, so a computed
    // value can't be mistaken for the mark.
    std::memset(lumels, 255, bytes);
    ShareLumels(lumels, zelCreateMutex());
    return 1;
}

void CLightRectNode::ShareLumels(unsigned char* lumels, ZELMUTEX lock)
{
    m_pLumels = lumels;
    m_hLock = lock;
    if (m_pLeft != nullptr)
        m_pLeft->ShareLumels(lumels, lock);
    if (m_pRight != nullptr)
        m_pRight->ShareLumels(lumels, lock);
}

// Hands the buffer over to the caller and clears the pointer in this node and all nodes below it.
// The mutex handle stays in place.
unsigned char* CLightRectNode::DetachLumels()
{
    unsigned char* lumels = m_pLumels;
    ShareLumels(nullptr, m_hLock);
    return lumels;
}

// Gives the corners of each placed face their position in the texture. ShadeElement inverts this
// mapping, so rectangles and coordinates have to stay in step.
void CLightRectNode::ComputeLightMapUVs()
{
    if (m_pElement != nullptr && m_pElement->partition != nullptr && m_pElement->face != nullptr)
    {
        FaceArrayElement& e = *m_pElement;
        CZelVVtx3List_Partition* partition = e.partition;
        CZelVVtx3List_PartitionVertices view(partition, 1);
        const VTriple* positions = view.GetListPositions();
        const ZELDWORD first = view.GetFirst();
        const ZELDWORD count = view.GetCount();
        if (positions != nullptr && count != 0)
        {
            // Coordinates of the right count are kept, because other faces of the same partition
            // may already have written theirs. A new array starts at zero, so corners that match
            // no face vertex still have a defined value.
            if (partition->GetLightMapCoords() == nullptr || partition->GetLightMapCoordCount() != count)
            {
                std::vector<VDouble> zeros(count, VDouble{0.0f, 0.0f});
                partition->SetLightMapCoords(zeros.data(), count);
            }
            VDouble* coords = partition->GetLightMapCoords();
            float width = 0.0f, height = 0.0f;
            m_pProcessor->GetTextureSize(width, height);
            const ZELDWORD listCount = view.GetListVertexCount();
            std::vector<ZELDWORD> triangles;
            const CZelVFace* face = e.face;
            for (ZELDWORD i = 0; i < face->GetIndexCount(); ++i)
            {
                // Vertices are taken as a plain triangle list, three in a row per triangle. Face
                // indices 0, 1, 2 and 5 give triangles 0, 0, 0 and 1, of which each is kept once.
                const ZELDWORD t = face->GetIndices()[i] / 3;
                bool known = false;
                for (ZELDWORD seen : triangles)
                    known = known || seen == t;
                if (!known)
                    triangles.push_back(t);
            }
            for (ZELDWORD i = 0; coords != nullptr && i < face->GetIndexCount(); ++i)
            {
                const ZELDWORD vertex = face->GetIndices()[i];
                if (vertex >= listCount)
                    continue;
                const VTriple& v = positions[vertex];
                float a = 0.0f, b = 0.0f;
                Planar(v, e.axis, a, b);
                // The 2 moves the face two lumels in from the rectangle's corner. With m_fX0 = 5,
                // a point 3 units past uOrigin, a scale of 2 and a texture 256 wide, u is (5 + 2 +
                // 6) / 256 = 13 / 256.
                const VDouble uv{(m_fX0 + 2.0f + (a - e.uOrigin) * e.uScale) / width,
                                 (m_fY0 + 2.0f + (b - e.vOrigin) * e.vScale) / height};
                // The face names each outline point once, while its triangles may store copies of
                // it. Every copy at the same position needs the same coordinates, or the light map
                // would tear along the inner edges.
                for (ZELDWORD t : triangles)
                {
                    for (ZELDWORD k = 0; k < 3; ++k)
                    {
                        const ZELDWORD corner = 3 * t + k;
                        // Indices refer to the whole list, but the coordinate array starts at the
                        // partition's first vertex; corners outside the partition have no entry.
                        if (corner >= listCount || corner < first || corner - first >= count)
                            continue;
                        const VTriple& p = positions[corner];
                        if (std::fabs(p.x - v.x) <= kSameVertex && std::fabs(p.y - v.y) <= kSameVertex &&
                            std::fabs(p.z - v.z) <= kSameVertex)
                            coords[corner - first] = uv;
                    }
                }
            }
        }
    }
    if (m_pLeft != nullptr)
        m_pLeft->ComputeLightMapUVs();
    if (m_pRight != nullptr)
        m_pRight->ComputeLightMapUVs();
}

// Shades this node's element and then both subtrees. A cancelled run or a missing buffer ends the
// walk at the next node reached.
void CLightRectNode::PopulateLumels(unsigned char** lumels)
{
    int countdown = 0;
    if (lumels == nullptr || *lumels == nullptr || m_pProcessor->IsCancelledNow(countdown))
        return;
    if (m_pElement != nullptr)
        ShadeElement(*lumels);
    if (m_pLeft != nullptr)
        m_pLeft->PopulateLumels(lumels);
    if (m_pRight != nullptr)
        m_pRight->PopulateLumels(lumels);
}

// Adds one light's contribution to a lumel. For a channel of 0.5 an unset lumel becomes 127; a
// second light of 0.6 adds 152, and the sum of 279 is held at 254.
void CLightRectNode::WriteLumel(unsigned char* lumel, const float rgb[3])
{
    const bool unset = lumel[0] == 255;
    // Bytes are blue, green, red.
    for (int i = 0; i < 3; ++i)
    {
        float add = 254.0f * rgb[2 - i];
        // The limits come before the conversion to int, because converting NaN or infinity is
        // undefined. The negated test also sends NaN to 0.
        if (!(add > 0.0f))
            add = 0.0f;
        if (add > 254.0f)
            add = 254.0f;
        const int value = (unset ? 0 : lumel[i]) + int(add);
        lumel[i] = static_cast<unsigned char>(value > 254 ? 254 : value);
    }
}

// Lights every lumel of the element's rectangle. The first three corners give a linear mapping
// from texture to face plane, which yields a point and a normal for each lumel; each light is then
// tested from there.
void CLightRectNode::ShadeElement(unsigned char* lumels)
{
    FaceArrayElement& e = *m_pElement;
    const ZELDWORD area = ZELDWORD((m_fX1 - m_fX0) * (m_fY1 - m_fY0));
    CZelVVtx3List_Partition* partition = e.partition;
    const CZelVFace* face = e.face;
    float texWidth = 0.0f, texHeight = 0.0f;
    m_pProcessor->GetTextureSize(texWidth, texHeight);

    // The face's first three corners: positions, normals and light-map coordinates.
    VTriple pos[3], nrm[3];
    float U[3]{}, V[3]{}, A[3]{}, B[3]{};
    bool usable = partition != nullptr && face != nullptr;
    if (usable)
    {
        CZelVVtx3List_PartitionVertices view(partition, 1);
        const VTriple* positions = view.GetListPositions();
        const VTriple* normals = view.GetListNormals();
        const VDouble* coords = partition->GetLightMapCoords();
        usable = positions != nullptr && coords != nullptr;
        for (ZELDWORD i = 0; usable && i < 3; ++i)
        {
            ZELDWORD vertex = 0;
            // A corner needs both a position and a light-map coordinate; if one of the three lacks
            // either, the face is not shaded.
            usable = CornerVertex(face, i, vertex) && vertex < view.GetListVertexCount() && vertex >= view.GetFirst() &&
                     vertex - view.GetFirst() < partition->GetLightMapCoordCount();
            if (!usable)
                break;
            pos[i] = positions[vertex];
            // Without vertex normals the plane's normal serves all three corners, which gives flat
            // shading.
            nrm[i] = normals != nullptr ? normals[vertex]
                                        : VTriple{face->GetPlane().a, face->GetPlane().b, face->GetPlane().c};
            U[i] = coords[vertex - view.GetFirst()].x;
            V[i] = coords[vertex - view.GetFirst()].y;
            Planar(pos[i], e.axis, A[i], B[i]);
        }
    }
    // Twice the signed area of the corner triangle in texture space. Zero means the three
    // coordinates lie on a line and the mapping can't be inverted.
    const float Q = (V[0] - V[2]) * (U[1] - U[2]) - (V[1] - V[2]) * (U[0] - U[2]);
    usable = usable && Q != 0.0f && std::isfinite(Q);
    const Plane4 plane = face != nullptr ? face->GetPlane() : Plane4{0, 0, 0, 0};
    const VTriple n{plane.a, plane.b, plane.c};
    // The dropped coordinate is recovered by dividing by this component of the normal, so a face
    // parallel to the axis can't be shaded.
    const float nAxis = Axis(n, e.axis);
    usable = usable && nAxis != 0.0f;
    if (!usable)
    {
        // A skipped face still reports its area as done, as a shaded one does at the end.
        m_pProcessor->AddProgress(area);
        return;
    }
    // Change of the planar coordinates per unit of u and v. With U = (0, 1, 0), V = (0, 0, 1) and
    // A = (0, 4, 0), Q is -1, dAdU is 4 and dAdV is 0: A grows only along u.
    const float dAdU = ((V[0] - V[2]) * (A[1] - A[2]) - (V[1] - V[2]) * (A[0] - A[2])) / Q;
    const float dAdV = ((U[0] - U[2]) * (A[1] - A[2]) - (U[1] - U[2]) * (A[0] - A[2])) / -Q;
    const float dBdU = ((V[0] - V[2]) * (B[1] - B[2]) - (V[1] - V[2]) * (B[0] - B[2])) / Q;
    const float dBdV = ((U[0] - U[2]) * (B[1] - B[2]) - (U[1] - U[2]) * (B[0] - B[2])) / -Q;
    // Reference for the barycentric weights below. They use the same cross products and the same
    // normal, so its length and sign cancel in the division.
    const float totalArea = VTripleDot(VTripleCross(VTripleSub(pos[1], pos[0]), VTripleSub(pos[2], pos[0])), n);

    Color4 surfaceAmbient, surfaceDiffuse;
    SurfaceColours(partition, surfaceAmbient, surfaceDiffuse);
    const CZelVLightMapParameters& parameters = m_pProcessor->GetParameters();
    const T_ZELArray<LightMapLightInfo>& lights = m_pProcessor->GetLights();
    const int width = int(texWidth);
    ZELDWORD rays = 0;
    int countdown = CZelVLightMapProcessor::kEventPollLumels;

    // Lights are the outer loop, so a lumel builds up its value over several passes through
    // WriteLumel.
    for (ZELDWORD l = 0; l < lights.GetSize(); ++l)
    {
        const LightMapLightInfo& info = lights[l];
        const CZelVLight* light = info.light;
        if (light == nullptr)
            continue;
        const Color4 la = light->GetAmbientColor(), ld = light->GetDiffuseColor();
        const float Dc[3] = {ld.r * surfaceDiffuse.r, ld.g * surfaceDiffuse.g, ld.b * surfaceDiffuse.b};
        const float Ac[3] = {la.r * surfaceAmbient.r, la.g * surfaceAmbient.g, la.b * surfaceAmbient.b};
        const zelVideoNamespace::ELightType type = light->GetType();
        const bool directional = type == zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL;
        const bool spot = type == zelVideoNamespace::ZEL_LIGHT_SPOT;
        const VTriple lightPos = light->GetPosition();
        const VTriple lightDir = light->GetDirection();
        const float spotCos = float(std::cos(double(light->GetSpotCutoff()) * 3.14159265358979323846 / 180.0));
        for (int row = int(m_fY0); row < int(m_fY1); ++row)
        {
            for (int column = int(m_fX0); column < int(m_fX1); ++column)
            {
                // On cancellation the rays cast so far are still reported, but the area is not
                // counted as done.
                if (m_pProcessor->IsCancelledNow(countdown))
                {
                    m_pProcessor->AddRays(rays);
                    return;
                }
                // Samples at the lumel's centre, hence the half.
                const float u = (float(column) + 0.5f) / texWidth;
                const float v = (float(row) + 0.5f) / texHeight;
                const float a = A[0] + (u - U[0]) * dAdU + (v - V[0]) * dAdV;
                const float b = B[0] + (u - U[0]) * dBdU + (v - V[0]) * dBdV;
                VTriple P{0, 0, 0};
                // Reverses Planar and solves the plane equation for the coordinate it dropped.
                switch (e.axis)
                {
                case 0:
                    P.z = a;
                    P.y = b;
                    P.x = -(n.y * P.y + n.z * P.z + plane.d) / n.x;
                    break;
                case 1:
                    P.x = a;
                    P.z = b;
                    P.y = -(n.x * P.x + n.z * P.z + plane.d) / n.y;
                    break;
                default:
                    P.x = a;
                    P.y = b;
                    P.z = -(n.x * P.x + n.y * P.y + plane.d) / n.z;
                    break;
                }
                float w0 = 0.0f, w1 = 0.0f;
                // A face without area keeps both weights at 0 and so takes the third corner's
                // normal. For lumels outside the corner triangle the weights leave 0 ... 1 and
                // extend the normals linearly.
                if (totalArea != 0.0f)
                {
                    w0 = VTripleDot(VTripleCross(VTripleSub(pos[1], P), VTripleSub(pos[2], P)), n) / totalArea;
                    w1 = VTripleDot(VTripleCross(VTripleSub(pos[2], P), VTripleSub(pos[0], P)), n) / totalArea;
                }
                const float w2 = 1.0f - w0 - w1;
                const VTriple N{w0 * nrm[0].x + w1 * nrm[1].x + w2 * nrm[2].x,
                                w0 * nrm[0].y + w1 * nrm[1].y + w2 * nrm[2].y,
                                w0 * nrm[0].z + w1 * nrm[1].z + w2 * nrm[2].z};

                ZelLightMapRay ray;
                ray.light = light;
                if (directional)
                {
                    // The light's direction is treated as pointing from the surface back to the
                    // light. The ray starts at the maximum distance along it and runs the opposite
                    // way, ending at the lumel.
                    ray.direction = VTriple{-lightDir.x, -lightDir.y, -lightDir.z};
                    ray.distance = m_pProcessor->GetMaxRayDistance();
                    ray.origin = VTriple{P.x + ray.distance * lightDir.x, P.y + ray.distance * lightDir.y,
                                         P.z + ray.distance * lightDir.z};
                }
                else
                {
                    const VTriple delta = VTripleSub(P, lightPos);
                    const float squared = VTripleDot(delta, delta);
                    ray.origin = lightPos;
                    ray.startLeaf = info.leaf;
                    if (squared < kMinSquaredDistance)
                    {
                        // A zero direction makes the product with the normal 0, so a lumel at the
                        // light takes the ambient branch below.
                        ray.distance = 0.0f;
                        ray.direction = VTriple{0, 0, 0};
                    }
                    else
                    {
                        ray.distance = std::sqrt(squared);
                        ray.direction = VTriple{delta.x / ray.distance, delta.y / ray.distance, delta.z / ray.distance};
                    }
                }
                // Negative when the ray runs against the normal, meaning that the surface faces
                // the light.
                const float s = VTripleDot(N, ray.direction);
                unsigned char* lumel = lumels + (std::size_t(row) * std::size_t(width) + std::size_t(column)) * 3;
                float x[3] = {0.0f, 0.0f, 0.0f};
                if (s < 0.0f)
                {
                    const float c = -s;
                    float energy = 0.0f;
                    // A light too weak to matter casts no ray.
                    if (!(Attenuation(light, ray.distance) > CZelVLightMapProcessor::kMaxAttenuation))
                        ++rays;
                    // Answer 0 leaves the lumel as it was. If no light writes it, it stays unset
                    // and smoothing doesn't use it as a neighbour.
                    const int answer = CastShadowRay(ray, energy);
                    if (answer == 0)
                        continue;
                    const float lit = (answer == 1) ? parameters.shadowLightness : 1.0f;
                    // With energy 1, shadowLightness 0.25, c = 0.8, diffuse 1 and ambient 0.1, a
                    // shadowed lumel gets 0.3 and a lit one 0.9. Black shadows remove the ambient
                    // part too. Infinite energy times a zero colour is NaN, which Clamp01 turns
                    // into 0.
                    for (int i = 0; i < 3; ++i)
                        x[i] = (answer == 1 && parameters.blackShadows) ? 0.0f
                                                                        : Clamp01(energy * (lit * c * Dc[i] + Ac[i]));
                    if (spot)
                    {
                        // Cosine of the angle between the spot's axis and the ray. For a cutoff of
                        // 60 degrees the limit is 0.5: k = 0.8 scales the light by 0.8, while k =
                        // 0.4 gives black. This covers the ambient part as well.
                        const float k = -(lightDir.x * ray.direction.x + lightDir.y * ray.direction.y +
                                          lightDir.z * ray.direction.z);
                        for (float& component : x)
                            component = k >= spotCos ? k * component : 0.0f;
                    }
                    WriteLumel(lumel, x);
                }
                else
                {
                    const float attenuation = Attenuation(light, ray.distance);
                    if (!(attenuation < CZelVLightMapProcessor::kMaxAttenuation))
                        continue;
                    // A surface turned away gets attenuated ambient light only, and none from a
                    // spot. The spot's zero is written all the same, so the lumel counts as set
                    // and stays black rather than unset.
                    const float f = spot ? 0.0f : 1.0f;
                    for (int i = 0; i < 3; ++i)
                        x[i] = f * Ac[i] / attenuation;
                    WriteLumel(lumel, x);
                }
            }
        }
    }
    m_pProcessor->AddRays(rays);
    m_pProcessor->AddProgress(area);
}

// Answers 0 when the light gives no usable result, 1 when the lumel is in shadow and 2 when it is
// lit. Energy is set only once the light has proved strong enough, so callers must not use it
// after every 0.
int CLightRectNode::CastShadowRay(const ZelLightMapRay& ray, float& energy)
{
    const float attenuation = Attenuation(ray.light, ray.distance);
    if (attenuation > CZelVLightMapProcessor::kMaxAttenuation)
        return 0;
    const CZelVLightMapParameters& parameters = m_pProcessor->GetParameters();
    // A light without attenuation gives infinity here: what it reaches saturates.
    energy = parameters.energyMultiplier / attenuation;
    // With shadows switched off every ray counts as lit, and the model isn't needed.
    if (!parameters.shadows)
        return 2;
    CZelVModel* model = m_pProcessor->GetModelUnlocked();
    if (model == nullptr)
        return 0;
    m_pProcessor->NoteShadowRay(ray);
    ZelFindPolyIn query;
    query.origin = ray.origin;
    query.direction = ray.direction;
    query.octreeNode = ray.startLeaf;
    query.flags = kShadowRayFlags;
    ZelFindPolyResult result;
    // The ray runs from the light towards the lumel, so it is expected to meet at least the
    // lumel's own surface. Finding no polygon gives no result rather than a lit one.
    if (!model->FindClosestPolygon(query, result))
        return 0;
    // For a lumel 5 away, a hit at 4.995 is its own surface, since 4.99 is not greater, and the
    // answer is 2. A hit at 3 is an obstacle and gives 1.
    return (ray.distance - kShadowBias > result.distance) ? 1 : 2;
}

// WriteLumel replaces all three bytes the first time, so three times 255 can only be the initial
// fill. A null pointer counts as unset.
int CLightRectNode::IsLumelSet(const unsigned char* lumel)
{
    if (lumel == nullptr)
        return 0;
    return (lumel[0] == 255 && lumel[1] == 255 && lumel[2] == 255) ? 0 : 1;
}

// Replaces each lumel by the average of its set neighbours, which also fills unset lumels beside
// lit ones. The output must be a separate buffer, or values already smoothed would flow into the
// next average.
void CLightRectNode::SmoothLumels(const unsigned char* lumels, unsigned char* output) const
{
    if (lumels == nullptr || output == nullptr)
        return;
    if (m_pElement != nullptr)
    {
        float texWidth = 0.0f, texHeight = 0.0f;
        m_pProcessor->GetTextureSize(texWidth, texHeight);
        const std::size_t width = std::size_t(texWidth);
        const int x0 = int(m_fX0), y0 = int(m_fY0), x1 = int(m_fX1), y1 = int(m_fY1);
        for (int row = y0; row < y1; ++row)
        {
            for (int column = x0; column < x1; ++column)
            {
                int sum[3] = {0, 0, 0};
                int count = 0;
                for (int dy = -1; dy <= 1; ++dy)
                {
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        const int r = row + dy, c = column + dx;
                        // The lumel itself is left out, and neighbours stop at the rectangle's
                        // edge so that light from another face can't bleed in.
                        if ((dx == 0 && dy == 0) || r < y0 || r >= y1 || c < x0 || c >= x1)
                            continue;
                        const unsigned char* neighbour = lumels + (std::size_t(r) * width + std::size_t(c)) * 3;
                        if (!IsLumelSet(neighbour))
                            continue;
                        for (int i = 0; i < 3; ++i)
                            sum[i] += neighbour[i];
                        ++count;
                    }
                }
                unsigned char* out = output + (std::size_t(row) * width + std::size_t(column)) * 3;
                // Two set neighbours of 100 and 200 give 150, however many unset ones lie around.
                // Without any set neighbour the lumel turns black.
                for (int i = 0; i < 3; ++i)
                    out[i] = static_cast<unsigned char>(count != 0 ? sum[i] / count : 0);
            }
        }
    }
    if (m_pLeft != nullptr)
        m_pLeft->SmoothLumels(lumels, output);
    if (m_pRight != nullptr)
        m_pRight->SmoothLumels(lumels, output);
}

// Needs the buffer in place, so it has to come before DetachLumels. It returns null without a
// buffer, an engine or a new texture.
CZelVTexture* CLightRectNode::CreateTexture()
{
    if (m_pLumels == nullptr)
        return nullptr;
    CZelVideoEngine* engine = m_pProcessor->GetEngine();
    CZelVTexture* texture = engine != nullptr ? engine->Internal_CreateTexture() : nullptr;
    if (texture == nullptr)
        return nullptr;
    float width = 0.0f, height = 0.0f;
    m_pProcessor->GetTextureSize(width, height);
    // Rows go in as they are: the first lumel row is the image's first row.
    texture->Load(ZELDWORD(width), ZELDWORD(height), 24, m_pLumels);
    texture->SetWidth(ZELDWORD(width));
    texture->SetHeight(ZELDWORD(height));
    // 24 bits match the three bytes per lumel used throughout.
    texture->SetBpp(24);
    texture->SetTexEnv(CZelVTexture::TEXENV_DECAL);
    texture->SetFlags(CZelVTexture::kFlagOpaque);
    return texture;
}

// Gives the texture to each partition in the tree that has no light map yet. A partition with
// several faces is set at the first one, and one that already has a light map keeps it.
void CLightRectNode::AssignTexture(CZelVTexture* texture)
{
    if (m_pElement != nullptr && m_pElement->partition != nullptr && m_pElement->partition->GetLightMap() == nullptr)
        m_pElement->partition->SetLightMap(texture);
    if (m_pLeft != nullptr)
        m_pLeft->AssignTexture(texture);
    if (m_pRight != nullptr)
        m_pRight->AssignTexture(texture);
}
