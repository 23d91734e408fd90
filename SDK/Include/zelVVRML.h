// VRML 2.0 text: a reader of a small subset into a model, and a writer of a whole model.
//
// Reader (Load): Transform nodes with their transform fields, Shape nodes whose Appearance holds
// a Material, and IndexedFaceSet geometry with Coordinate points, Normal vectors and polygon
// indices, triangulated as fans. Each Shape becomes a state node with its colours and one vertex
// list per face set on the model's heap; each list becomes a partition of the subdivision named
// after the enclosing Transform's DEF name (quotation marks included). Tokens are separated by
// spaces, commas, tabs and line ends; "#" starts a comment that runs to the end of its line. A
// node type that no enclosing node accepts ends the node that holds it. Nodes nested deeper
// than kMaxNesting are skipped with everything inside them, and a face set whose coordIndex
// names a point it does not have contributes no geometry.
//
// Writer (Save): one light node per light of the model's light list, then a Transform holding
// one Shape per partition of every subdivision, with the vertices merged within 0.001; every
// material of the model's state nodes is saved as a PNG file beside the output (the output's
// source location up to its last '/', then the material's name and ".png") through the current
// render context. A write that the stream does not take whole is logged and ends the output.
//
// A loader serves one call and one thread.
#pragma once

#include "zelArray.h"
#include "zelObjectLoader.h"
#include "zelString.h"

class CZelVModel;
class CZelVStateNode;
class CZelVRMLTokenizer;

class ZEL_API CZelVRML : public CZelObjectLoader
{
public:
    // Nodes opened deeper than this many levels below the top are skipped with their contents.
    static constexpr int kMaxNesting = 64;

    CZelVRML();
    ~CZelVRML() override;

    // Reads VRML text from the stream's position into the model (target); the length is not
    // consulted, the text runs to the end of the stream. Nothing is logged or thrown; what was
    // built before the end of the input stays in the model.
    void Load(CZelEngine* engine, CZelStream* stream, ZELDWORD length, CZelObject* target) override;
    // Writes the model (object) as VRML text to the stream and its textures beside it. Nothing
    // without a video engine, a stream or a model.
    void Save(CZelEngine* engine, CZelStream* stream, CZelObject* object) override;

    // Keeps copies of the folders in which a texture would be looked for (not consulted yet:
    // textures of ImageTexture nodes are not loaded).
    void AddMaterialPaths(const T_ZELArray<CZelString*>& paths);
    const T_ZELArray<CZelString*>& GetMaterialPaths() const { return m_aMaterialPaths; }

    // The reader's state, for its parse-tree nodes.
    CZelVModel* GetModel() const { return m_pModel; }
    CZelVStateNode* GetCurrentStateNode() const { return m_pCurrentStateNode; }
    void SetCurrentStateNode(CZelVStateNode* node) { m_pCurrentStateNode = node; }
    // The input's tokens, only during Load.
    CZelVRMLTokenizer* GetTokenizer() const { return m_pTokenizer; }

private:
    CZelStream* m_pStream = nullptr;
    CZelVModel* m_pModel = nullptr;
    CZelVStateNode* m_pCurrentStateNode = nullptr;
    CZelVRMLTokenizer* m_pTokenizer = nullptr;
    T_ZELArray<CZelString*> m_aMaterialPaths;
};
