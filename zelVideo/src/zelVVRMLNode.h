// The VRML reader's parse tree: one object per open node, from the top level down to the node
// that receives the next token. Only the deepest open node reads tokens; when it answers that
// it has ended, the reader closes it and the following tokens go to its parent.
//
// Every kind may open a Transform; besides that each kind opens only the children it knows:
//   top level       Transform, Spotlight
//   Transform       Shape
//   Shape           Appearance, IndexedFaceSet
//   Appearance      Material, ImageTexture
//   IndexedFaceSet  Coordinate, Normal
// Any other node type ends the node that holds it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zelMathTypes.h"

class CZelVRML;
class CZelVStateNode;
class CZelVRMLTransformNode;

enum class EZelVRMLNodeKind
{
    None,
    Root,
    Spotlight,
    Transform,
    Shape,
    Appearance,
    ImageTexture,
    Material,
    IndexedFaceSet,
    Coordinate,
    Normal,
};

class CZelVRMLNode
{
public:
    // What ParseToken asks of the reader.
    enum EResult
    {
        kEnded,    // this node has ended: close it
        kContinue, // keep reading into this node
        kOpened,   // the child handed back is now the deepest open node
        kTooDeep,  // a child would open below the nesting limit: skip its block
    };

    CZelVRMLNode(CZelVRML& owner, CZelVRMLNode* parent, std::string name, int depth);
    virtual ~CZelVRMLNode() = default;

    CZelVRMLNode(const CZelVRMLNode&) = delete;
    CZelVRMLNode& operator=(const CZelVRMLNode&) = delete;

    // One token: fields, DEF and USE names, node types and braces.
    EResult ParseToken(const std::string& token, std::unique_ptr<CZelVRMLNode>& opened);
    // Called once when the node ends (its closing brace, or the end of the input), before it is
    // destroyed; deepest nodes first.
    virtual void Close() {}

    CZelVRMLNode* GetParent() const { return m_pParent; }
    // The DEF (or USE) name given before the node was opened; empty without one.
    const std::string& GetName() const { return m_Name; }
    int GetDepth() const { return m_nDepth; }
    // The nearest enclosing Transform (this node itself when it is one), or null.
    const CZelVRMLTransformNode* FindTransform() const;

protected:
    // The kind of child this node opens for a node type; None refuses it.
    virtual EZelVRMLNodeKind ChildKind(const std::string& type) const;
    // Reads a field this kind knows (its values through the tokenizer); false when the token is
    // not one of its fields.
    virtual bool ParseField(const std::string&) { return false; }

    bool NextToken(std::string& token);
    // A bracketed list of points: the opening "[" is skipped, numbers are read in threes up to
    // the token holding "]", whose number counts only when it completes a point. An incomplete
    // last point is dropped.
    void ReadPointList(std::vector<VTriple>& points);
    // A bracketed list of integers up to the token holding "]" (its number, when it has one,
    // counts).
    void ReadIntList(std::vector<long>& values);

    CZelVRML& m_Owner;

private:
    CZelVRMLNode* m_pParent;
    std::string m_Name;
    std::string m_PendingName;
    std::string m_PendingType;
    int m_nDepth;
};

// Makes the node of the kind under parent (its side effects on the model included).
std::unique_ptr<CZelVRMLNode> ZelCreateVRMLNode(EZelVRMLNodeKind kind, CZelVRML& owner, CZelVRMLNode* parent,
                                                std::string name);

class CZelVRMLTransformNode : public CZelVRMLNode
{
public:
    using CZelVRMLNode::CZelVRMLNode;
    // T × C × R × SR × S × SR⁻¹ × C⁻¹ (the right-most applied first).
    void GetMatrix(float out[16]) const;

protected:
    EZelVRMLNodeKind ChildKind(const std::string& type) const override;
    bool ParseField(const std::string& token) override;

private:
    float m_Center[3] = {0, 0, 0};
    float m_Rotation[4] = {0, 0, 1, 0};
    float m_Scale[3] = {1, 1, 1};
    float m_ScaleOrientation[4] = {0, 0, 1, 0};
    float m_Translation[3] = {0, 0, 0};
};

// An IndexedFaceSet collects its points, triangles and the normal switch while it is read and
// becomes a vertex list of its shape's state node when it closes.
class CZelVRMLFaceSetNode : public CZelVRMLNode
{
public:
    // state: the shape's state node at the time the face set opened; null drops its geometry.
    CZelVRMLFaceSetNode(CZelVRML& owner, CZelVRMLNode* parent, std::string name, int depth, CZelVStateNode* state);

    void Close() override;

    // From the Coordinate child: points already placed by the enclosing Transform.
    void SetPoints(std::vector<VTriple> points) { m_Points = std::move(points); }
    // From the Normal child: each vertex gets its position, normalised, as its normal.
    void SetHasNormals() { m_bNormals = true; }

protected:
    EZelVRMLNodeKind ChildKind(const std::string& type) const override;
    bool ParseField(const std::string& token) override;

private:
    // A fan of each polygon of the coordIndex values.
    void Triangulate(const std::vector<long>& values);

    CZelVStateNode* m_pState;
    std::vector<VTriple> m_Points;
    std::vector<long> m_Triangles;
    bool m_bBadIndex = false;
    bool m_bNormals = false;
};
