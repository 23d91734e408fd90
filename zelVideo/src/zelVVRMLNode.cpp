/*
 * Turns VRML tokens into state nodes and vertex lists on the owner's CZelVModel. ParseToken offers
 * each token to the node's ParseField, then treats it as structure, and a "{" creates the child
 * that the preceding type word named. A Shape adds a state node and makes it the owner's current
 * one; Material fields change that state, and a face set keeps a pointer to it. Coordinate and
 * Normal nodes report to their parent face set, whose Close builds the vertex list from what has
 * been gathered. Children hold plain pointers to their parents, so a parent must outlive them.
 */
#include "zelVVRMLNode.h"

#include <cmath>
#include <strings.h>

#include "zelVMath.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVVRML.h"
#include "zelVVRMLTokenizer.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"

namespace
{

bool Is(const std::string& token, const char* word)
{
    return strcasecmp(token.c_str(), word) == 0;
}

// Counter-clockwise seen from the positive end of the axis, as VRML turns; the axis is used as
// given.
void Rotation(const float axisAngle[4], float angle, float* out)
{
    // The layout suits row vectors. For axis (0, 0, 1) and a quarter turn, c = 0, s = 1 and t = 1,
    // so out[1] is 1 and out[4] is -1: the x axis turns onto the y axis. An angle of 0 gives the
    // identity whatever the axis is.
    const float x = axisAngle[0], y = axisAngle[1], z = axisAngle[2];
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    MatrixIdentity(out);
    out[0] = c + x * x * t;
    out[1] = x * y * t + z * s;
    out[2] = x * z * t - y * s;
    out[4] = x * y * t - z * s;
    out[5] = c + y * y * t;
    out[6] = y * z * t + x * s;
    out[8] = x * z * t + y * s;
    out[9] = y * z * t - x * s;
    out[10] = c + z * z * t;
}

void Translation(float x, float y, float z, float* out)
{
    MatrixIdentity(out);
    out[12] = x;
    out[13] = y;
    out[14] = z;
}

// product = product × m, so that m applies before what product already holds.
void ThenBefore(float* product, const float* m)
{
    // The product is both an input and the destination, so the result is formed apart and copied
    // back.
    float out[16];
    MatrixMultiply(m, product, out);
    MatrixCopy(product, out);
}

class CRootNode : public CZelVRMLNode
{
public:
    using CZelVRMLNode::CZelVRMLNode;

protected:
    EZelVRMLNodeKind ChildKind(const std::string& type) const override
    {
        // A Spotlight is accepted at the top level only; under other nodes it is an unknown type,
        // and ParseToken answers kEnded.
        if (Is(type, "Spotlight"))
            return EZelVRMLNodeKind::Spotlight;
        return CZelVRMLNode::ChildKind(type);
    }
};

// A node whose contents are read and dropped (Spotlight, ImageTexture).
class CIgnoredNode : public CZelVRMLNode
{
public:
    using CZelVRMLNode::CZelVRMLNode;
};

class CShapeNode : public CZelVRMLNode
{
public:
    CShapeNode(CZelVRML& owner, CZelVRMLNode* parent, std::string name, int depth)
        : CZelVRMLNode(owner, parent, std::move(name), depth)
    {
        // The work is done on construction, so the state is current before any child is parsed.
        // The owner must already have a model. The state takes the name of the nearest enclosing
        // Transform, or an empty one if there is none.
        CZelVModel* model = owner.GetModel();
        CZelVStateNode* state = new CZelVStateNode();
        const CZelVRMLTransformNode* transform = parent != nullptr ? parent->FindTransform() : nullptr;
        state->SetName(transform != nullptr ? transform->GetName().c_str() : "");
        model->AddState(state);
        owner.SetCurrentStateNode(state);
    }

protected:
    EZelVRMLNodeKind ChildKind(const std::string& type) const override
    {
        if (Is(type, "appearance"))
            return EZelVRMLNodeKind::Appearance;
        if (Is(type, "indexedfaceset"))
            return EZelVRMLNodeKind::IndexedFaceSet;
        return CZelVRMLNode::ChildKind(type);
    }
};

class CAppearanceNode : public CZelVRMLNode
{
public:
    using CZelVRMLNode::CZelVRMLNode;

protected:
    EZelVRMLNodeKind ChildKind(const std::string& type) const override
    {
        if (Is(type, "material"))
            return EZelVRMLNodeKind::Material;
        if (Is(type, "ImageTexture"))
            return EZelVRMLNodeKind::ImageTexture;
        return CZelVRMLNode::ChildKind(type);
    }
};

class CMaterialNode : public CZelVRMLNode
{
public:
    using CZelVRMLNode::CZelVRMLNode;

protected:
    bool ParseField(const std::string& token) override
    {
        if (Is(token, "ambientIntensity"))
        {
            // One value serves for all three colours: 0.2 gives (0.2, 0.2, 0.2) with alpha 1.
            const float v = ReadFloat();
            Apply([v](CZelVStateNode& s) { s.SetAmbient(Color4{v, v, v, 1.0f}); });
        }
        else if (Is(token, "diffuseColor"))
        {
            const Color4 c = ReadColour();
            Apply([c](CZelVStateNode& s) { s.SetDiffuse(c); });
        }
        else if (Is(token, "shininess"))
        {
            // Kept with the material; the state node has no place for it.
            m_fShininess = ReadFloat();
        }
        else if (Is(token, "specularColor"))
        {
            const Color4 c = ReadColour();
            Apply([c](CZelVStateNode& s) { s.SetSpecular(c); });
        }
        else if (Is(token, "transparency"))
        {
            // VRML counts 0 as opaque, so a transparency of 0.25 becomes an alpha of 0.75. The
            // three colours are read back first so that only their alpha changes.
            const float alpha = 1.0f - ReadFloat();
            Apply([alpha](CZelVStateNode& s) {
                Color4 a = s.GetAmbient(), d = s.GetDiffuse(), p = s.GetSpecular();
                a.a = alpha;
                d.a = alpha;
                p.a = alpha;
                s.SetAmbient(a);
                s.SetDiffuse(d);
                s.SetSpecular(p);
            });
        }
        else
            return false;
        return true;
    }

private:
    float ReadFloat()
    {
        std::string token;
        // At the end of the input the value is 0, so a field that is cut short still gets a full
        // set of numbers.
        return NextToken(token) ? CZelVRMLTokenizer::ToFloat(token) : 0.0f;
    }
    Color4 ReadColour()
    {
        const float r = ReadFloat();
        const float g = ReadFloat();
        const float b = ReadFloat();
        return Color4{r, g, b, 1.0f};
    }
    template <class F>
    void Apply(F change)
    {
        // Without a current state the change is dropped, but the field's tokens have been read by
        // then, so parsing stays in step.
        if (CZelVStateNode* state = m_Owner.GetCurrentStateNode())
            change(*state);
    }

    float m_fShininess = 0.0f;
};

class CCoordinateNode : public CZelVRMLNode
{
public:
    using CZelVRMLNode::CZelVRMLNode;

protected:
    bool ParseField(const std::string& token) override
    {
        if (!Is(token, "point"))
            return false;
        std::vector<VTriple> points;
        ReadPointList(points);
        auto* faceSet = dynamic_cast<CZelVRMLFaceSetNode*>(GetParent());
        // The list has been consumed, so the token counts as handled even when there is no face
        // set to receive the points.
        if (faceSet == nullptr)
            return true;
        float matrix[16];
        MatrixIdentity(matrix);
        // The transform is applied to the points here, as they are read, so it uses the Transform
        // fields seen up to this point.
        if (const CZelVRMLTransformNode* transform = FindTransform())
            transform->GetMatrix(matrix);
        TransformPoints(points.data(), points.data(), matrix, unsigned(points.size()));
        // A scale out of range must not leave infinities in the model's bounds.
        for (VTriple& p : points)
        {
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                p = VTriple{0.0f, 0.0f, 0.0f};
        }
        faceSet->SetPoints(std::move(points));
        return true;
    }
};

class CNormalNode : public CZelVRMLNode
{
public:
    using CZelVRMLNode::CZelVRMLNode;

protected:
    bool ParseField(const std::string& token) override
    {
        if (!Is(token, "vector"))
            return false;
        // The vectors are read past; the normals come from the positions.
        std::vector<VTriple> vectors;
        ReadPointList(vectors);
        // Just the presence of the vectors is passed on; it makes Close write normals instead of
        // zeros.
        if (auto* faceSet = dynamic_cast<CZelVRMLFaceSetNode*>(GetParent()))
            faceSet->SetHasNormals();
        return true;
    }
};

} // namespace

CZelVRMLNode::CZelVRMLNode(CZelVRML& owner, CZelVRMLNode* parent, std::string name, int depth)
    : m_Owner(owner), m_pParent(parent), m_Name(std::move(name)), m_nDepth(depth)
{
}

bool CZelVRMLNode::NextToken(std::string& token)
{
    // False means the end of the input or no tokenizer; the list readers simply stop there.
    CZelVRMLTokenizer* tokenizer = m_Owner.GetTokenizer();
    return tokenizer != nullptr && tokenizer->Next(token);
}

const CZelVRMLTransformNode* CZelVRMLNode::FindTransform() const
{
    // The search starts at the node itself, so a Transform finds itself before any that encloses
    // it.
    for (const CZelVRMLNode* node = this; node != nullptr; node = node->m_pParent)
    {
        if (auto* transform = dynamic_cast<const CZelVRMLTransformNode*>(node))
            return transform;
    }
    return nullptr;
}

EZelVRMLNodeKind CZelVRMLNode::ChildKind(const std::string& type) const
{
    // Overrides fall back on this, so a Transform may be nested in every kind of node here.
    return Is(type, "Transform") ? EZelVRMLNodeKind::Transform : EZelVRMLNodeKind::None;
}

CZelVRMLNode::EResult CZelVRMLNode::ParseToken(const std::string& token, std::unique_ptr<CZelVRMLNode>& opened)
{
    // For "DEF Box Transform {", DEF stores Box as the pending name, Transform becomes the pending
    // type, and the brace opens a Transform called Box. Fields come first, since otherwise a field
    // name would be taken for a type.
    if (ParseField(token))
        return kContinue;
    if (Is(token, "DEF") || Is(token, "USE"))
    {
        // USE names the next node as DEF does: nothing is instanced.
        if (!NextToken(m_PendingName))
            return kEnded;
        return kContinue;
    }
    if (token == "{")
    {
        const EZelVRMLNodeKind kind = ChildKind(m_PendingType);
        // A brace after a type that this node does not accept ends the node instead of opening a
        // child.
        if (kind == EZelVRMLNodeKind::None)
            return kEnded;
        std::string name = std::move(m_PendingName);
        // A moved-from string has no guaranteed value, so it is cleared. Both pending words go, so
        // that neither is carried over to the next child.
        m_PendingName.clear();
        m_PendingType.clear();
        // A node at the depth limit can open no child, which bounds the nesting whatever the input
        // holds.
        if (m_nDepth >= CZelVRML::kMaxNesting)
            return kTooDeep;
        // Ownership passes to the caller through opened; the child keeps this node as its parent.
        opened = ZelCreateVRMLNode(kind, m_Owner, this, std::move(name));
        return kOpened;
    }
    if (token == "}")
        return kEnded;
    // These words carry no data here, so a bracketed list of children is read just like a single
    // child.
    if (Is(token, "children") || token == "[" || token == "]")
        return kContinue;
    // Any other word may be a type name; the last one before the brace counts.
    m_PendingType = token;
    return kContinue;
}

void CZelVRMLNode::ReadPointList(std::vector<VTriple>& points)
{
    std::string token;
    float value[3];
    int held = 0;
    bool first = true;
    while (NextToken(token))
    {
        // The opening bracket may stand alone or be joined to the first value. The tokens "[1",
        // "2" and "3]" give the single point (1, 2, 3).
        if (first)
        {
            first = false;
            if (token == "[")
                continue;
            if (token[0] == '[')
                token.erase(0, 1);
        }
        const std::size_t bracket = token.find(']');
        if (bracket != std::string::npos)
        {
            // The closing token counts only as the last value of a point.
            token.resize(bracket);
            if (held == 2 && !token.empty())
            {
                value[2] = CZelVRMLTokenizer::ToFloat(token);
                points.push_back(VTriple{value[0], value[1], value[2]});
            }
            return;
        }
        // held is the number of values waiting for a point. It returns to 0 at three, which keeps
        // the index inside value; an incomplete point is dropped at the end of the input.
        value[held++] = CZelVRMLTokenizer::ToFloat(token);
        if (held == 3)
        {
            points.push_back(VTriple{value[0], value[1], value[2]});
            held = 0;
        }
    }
}

void CZelVRMLNode::ReadIntList(std::vector<long>& values)
{
    // Brackets are handled as in ReadPointList, but a value joined to the closing bracket is kept
    // whatever came before it: "-1]" adds -1. Values are appended, so the caller passes an empty
    // vector.
    std::string token;
    bool first = true;
    while (NextToken(token))
    {
        if (first)
        {
            first = false;
            if (token == "[")
                continue;
            if (token[0] == '[')
                token.erase(0, 1);
        }
        const std::size_t bracket = token.find(']');
        if (bracket != std::string::npos)
        {
            token.resize(bracket);
            if (!token.empty())
                values.push_back(CZelVRMLTokenizer::ToInt(token));
            return;
        }
        if (!token.empty())
            values.push_back(CZelVRMLTokenizer::ToInt(token));
    }
}

// --- Transform ---

EZelVRMLNodeKind CZelVRMLTransformNode::ChildKind(const std::string& type) const
{
    // A Shape is accepted directly inside a Transform and nowhere else.
    if (Is(type, "Shape"))
        return EZelVRMLNodeKind::Shape;
    return CZelVRMLNode::ChildKind(type);
}

bool CZelVRMLTransformNode::ParseField(const std::string& token)
{
    // Each field picks its array and the number of values to read; the rotations have four, an
    // axis followed by an angle.
    float* target = nullptr;
    int count = 0;
    if (Is(token, "center"))
        target = m_Center, count = 3;
    else if (Is(token, "rotation"))
        target = m_Rotation, count = 4;
    else if (Is(token, "scale"))
        target = m_Scale, count = 3;
    else if (Is(token, "scaleOrientation"))
        target = m_ScaleOrientation, count = 4;
    else if (Is(token, "translation"))
        target = m_Translation, count = 3;
    else
        return false;
    std::string value;
    // Values missing at the end of the input become 0.
    for (int i = 0; i < count; ++i)
        target[i] = NextToken(value) ? CZelVRMLTokenizer::ToFloat(value) : 0.0f;
    return true;
}

void CZelVRMLTransformNode::GetMatrix(float out[16]) const
{
    float m[16];
    // The product starts with the step that acts last, and each ThenBefore puts a step ahead of
    // it. A point is thus moved by minus the centre, scaled, rotated, moved back and translated.
    // With centre (1, 0, 0) and scale 2 alone, (2, 0, 0) goes to (1, 0, 0), (2, 0, 0) and at last
    // (3, 0, 0).
    Translation(m_Translation[0], m_Translation[1], m_Translation[2], out);
    Translation(m_Center[0], m_Center[1], m_Center[2], m);
    ThenBefore(out, m);
    Rotation(m_Rotation, m_Rotation[3], m);
    ThenBefore(out, m);
    Rotation(m_ScaleOrientation, m_ScaleOrientation[3], m);
    ThenBefore(out, m);
    MatrixIdentity(m);
    m[0] = m_Scale[0];
    m[5] = m_Scale[1];
    m[10] = m_Scale[2];
    ThenBefore(out, m);
    // This turn acts before the scale and its opposite above acts after it, so the scale works
    // along tilted axes without leaving a rotation behind.
    Rotation(m_ScaleOrientation, -m_ScaleOrientation[3], m);
    ThenBefore(out, m);
    Translation(-m_Center[0], -m_Center[1], -m_Center[2], m);
    ThenBefore(out, m);
}

// --- IndexedFaceSet ---

CZelVRMLFaceSetNode::CZelVRMLFaceSetNode(CZelVRML& owner, CZelVRMLNode* parent, std::string name, int depth,
                                         CZelVStateNode* state)
    : CZelVRMLNode(owner, parent, std::move(name), depth), m_pState(state)
{
}

EZelVRMLNodeKind CZelVRMLFaceSetNode::ChildKind(const std::string& type) const
{
    if (Is(type, "Coordinate"))
        return EZelVRMLNodeKind::Coordinate;
    if (Is(type, "Normal"))
        return EZelVRMLNodeKind::Normal;
    return CZelVRMLNode::ChildKind(type);
}

bool CZelVRMLFaceSetNode::ParseField(const std::string& token)
{
    // The value has to be consumed, or ParseToken would take it for the type of the next child.
    if (Is(token, "ccw") || Is(token, "solid") || Is(token, "normalPerVertex"))
    {
        // Read past: winding and culling follow the model's own rules.
        std::string value;
        NextToken(value);
        return true;
    }
    if (Is(token, "coordIndex"))
    {
        std::vector<long> values;
        ReadIntList(values);
        Triangulate(values);
        return true;
    }
    if (Is(token, "normalIndex"))
    {
        // Normals are made per point, so separate indices have no use; they are read to keep the
        // parser in step.
        std::vector<long> values;
        ReadIntList(values);
        return true;
    }
    return false;
}

void CZelVRMLFaceSetNode::Triangulate(const std::vector<long>& values)
{
    // A second coordIndex replaces the first rather than adding to it.
    m_Triangles.clear();
    m_bBadIndex = false;
    std::size_t first = 0;
    // The loop runs one step past the end so that a last face without a closing -1 is still
    // finished.
    for (std::size_t i = 0; i <= values.size(); ++i)
    {
        if (i < values.size() && values[i] != -1)
        {
            // A negative value other than -1 makes Close drop the whole face set, not just this
            // face.
            if (values[i] < 0)
                m_bBadIndex = true;
            continue;
        }
        // Corners [first, i): a fan around the first; fewer than three make no triangle.
        for (std::size_t k = first + 2; k < i; ++k)
            m_Triangles.insert(m_Triangles.end(), {values[first], values[k - 1], values[k]});
        first = i + 1;
    }
}

void CZelVRMLFaceSetNode::Close()
{
    // Building waits until the node closes because points and indices may come in either order.
    // Each failure returns without adding a list to the state.
    CZelVModel* model = m_Owner.GetModel();
    CZelVVertexBuffer* heap = model != nullptr ? model->GetVertexHeap() : nullptr;
    if (m_pState == nullptr || heap == nullptr || m_Points.empty() || m_bBadIndex)
        return;
    // Indices are 16 bits wide, and every one must name a point of this face set.
    const std::size_t count = m_Points.size();
    if (count >= 0x10000)
        return;
    // Checked here and not in Triangulate, where the points may not have been read yet.
    for (long index : m_Triangles)
    {
        if (index < 0 || std::size_t(index) >= count)
            return;
    }
    // Without a Normal node the normals are zero, whatever the heap held there before.
    std::vector<VTriple> normals(count, VTriple{0.0f, 0.0f, 0.0f});
    for (std::size_t i = 0; m_bNormals && i < count; ++i)
    {
        const VTriple& p = m_Points[i];
        // A normal is the direction from the origin to the point: (3, 0, 4) has length 5 and gives
        // (0.6, 0, 0.8). A point at the origin keeps a zero normal, which avoids a division by
        // zero.
        const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        if (length > 0.0f && std::isfinite(length))
            normals[i] = VTriple{p.x / length, p.y / length, p.z / length};
    }
    const std::vector<VDouble> texCoords(count, VDouble{0.0f, 0.0f});
    CZelVVtx3List* list = new CZelVVtx3List(heap);
    if (!list->LoadVertices(m_Points.data(), normals.data(), texCoords.data(), ZELDWORD(count)))
    {
        list->Release();
        return;
    }
    // Points without triangles still make a list, one that has vertices and no indices.
    if (!m_Triangles.empty())
    {
        // Indices count from the start of the heap, not of this list: with a base of 100, point 2
        // becomes 102.
        const std::size_t base = list->GetIndexValueBase();
        std::vector<ZELWORD> indices;
        indices.reserve(m_Triangles.size());
        for (long index : m_Triangles)
            indices.push_back(ZELWORD(base + std::size_t(index)));
        // With a base of 65000 and 600 points the sum is 65600, past what 16 bits can address. The
        // test comes first, so indices cut short by the cast are never loaded.
        if (base + count > 0x10000 || !list->LoadIndices(indices.data(), ZELDWORD(indices.size())))
        {
            // The vertices are already loaded here, so they are freed before the list is released;
            // the earlier failure had none to free.
            list->FreeVertexBuffer();
            list->Release();
            return;
        }
    }
    m_pState->AddVertexList(list);
}

// --- factory ---

std::unique_ptr<CZelVRMLNode> ZelCreateVRMLNode(EZelVRMLNodeKind kind, CZelVRML& owner, CZelVRMLNode* parent,
                                                std::string name)
{
    // The root has depth 0 and each child one more than its parent, which is what ParseToken
    // checks against kMaxNesting.
    const int depth = parent != nullptr ? parent->GetDepth() + 1 : 0;
    switch (kind)
    {
    case EZelVRMLNodeKind::Root: return std::make_unique<CRootNode>(owner, parent, std::move(name), depth);
    case EZelVRMLNodeKind::Transform:
        return std::make_unique<CZelVRMLTransformNode>(owner, parent, std::move(name), depth);
    case EZelVRMLNodeKind::Shape: return std::make_unique<CShapeNode>(owner, parent, std::move(name), depth);
    case EZelVRMLNodeKind::Appearance: return std::make_unique<CAppearanceNode>(owner, parent, std::move(name), depth);
    case EZelVRMLNodeKind::Material: return std::make_unique<CMaterialNode>(owner, parent, std::move(name), depth);
    case EZelVRMLNodeKind::IndexedFaceSet:
        // The face set keeps the state that is current now, so a later Shape does not redirect its
        // vertices.
        return std::make_unique<CZelVRMLFaceSetNode>(owner, parent, std::move(name), depth,
                                                     owner.GetCurrentStateNode());
    case EZelVRMLNodeKind::Coordinate: return std::make_unique<CCoordinateNode>(owner, parent, std::move(name), depth);
    case EZelVRMLNodeKind::Normal: return std::make_unique<CNormalNode>(owner, parent, std::move(name), depth);
    case EZelVRMLNodeKind::Spotlight:
    case EZelVRMLNodeKind::ImageTexture:
    case EZelVRMLNodeKind::None: break;
    }
    // Kinds without a class of their own end here, so the factory does not return null.
    return std::make_unique<CIgnoredNode>(owner, parent, std::move(name), depth);
}
