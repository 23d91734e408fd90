// The working state of one 3DS load and the steps that use it: the chunk walk with its handlers
// (zelV3DSWalk.cpp), materials and render states (zelV3DSMaterial.cpp), finishing an object into
// subdivisions (zelV3DSObject.cpp) and the key-frame nodes (zelV3DSKeyframe.cpp).
//
// All reads go through Read, which never passes the end of the chunk being handled: a handler
// that would is stopped with Damaged and its chunk skipped.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zelArray.h"
#include "zelMathTypes.h"
#include "zelString.h"
#include "zelTypes.h"

class CZel3DS;
class CZelStream;
class CZelVLight;
class CZelVMaterial;
class CZelVModel;
class CZelVStateNode;
class CZelVideoEngine;

// One 3DS material (chunk 0xAFFF).
struct CZel3DSMaterial
{
    CZel3DSMaterial() = default;
    CZel3DSMaterial(const CZel3DSMaterial&) = delete;
    CZel3DSMaterial& operator=(const CZel3DSMaterial&) = delete;
    // Releases the texture.
    ~CZel3DSMaterial();

    std::string name;
    CZelVMaterial* texture = nullptr; // texture map 1; one reference
    // Colours the file does not give stay white, like a render state's own.
    Color4 ambient{1, 1, 1, 1};
    Color4 diffuse{1, 1, 1, 1};
    Color4 specular{1, 1, 1, 1};
    // A material without a transparency chunk counts as fully transparent (blended with alpha 0
    // until the white colours of a textured material restore it).
    float transparency = 1.0f;
    float sScale = 1.0f;
    float tScale = 1.0f;
    float sOffset = 0.0f;
    float tOffset = 0.0f;
    float mapAngle = 0.0f; // degrees
};

// One (object, material) pair and the render state made for it.
struct CZel3DSStateNode
{
    std::string objectName;
    CZel3DSMaterial* material = nullptr; // owned by the walk
    CZelVStateNode* stateNode = nullptr; // owned by the model's state list
};

// One key of a track: the frame (file frame / 100) and its values.
struct CZel3DSKey
{
    float frame = 0.0f;
    std::vector<float> values;
};

// One object node of the key-frame section.
struct CZel3DSKeyframeChunk
{
    std::string name;       // the object name, or object name + "." + instance name
    std::string objectName; // the mesh the node places
    int nodeId = 0;
    int parentId = -1; // -1: none
    VTriple pivot{0, 0, 0};
    std::vector<CZel3DSKey> positionKeys;
    std::vector<CZel3DSKey> rotationKeys;
    std::vector<CZel3DSKey> scaleKeys;
};

// The object being read (chunk 0x4000), until the next object or the end of the walk.
struct CZel3DSObject
{
    std::vector<VTriple> vertices;
    std::vector<VDouble> texCoords; // one per vertex once vertices were read
    bool hasTexCoords = false;
    std::vector<ZELWORD> indices;              // three per face, as stored
    std::vector<CZel3DSStateNode*> faceStates; // by face number; null: no material group
    float matrix[16];
    bool hasMatrix = false;
};

class CZel3DSWalk
{
public:
    CZel3DSWalk(CZel3DS& loader, CZelVideoEngine* engine, CZelStream* stream, CZelVModel* model,
                const T_ZELArray<CZelString*>& materialPaths);
    ~CZel3DSWalk();

    CZel3DSWalk(const CZel3DSWalk&) = delete;
    CZel3DSWalk& operator=(const CZel3DSWalk&) = delete;

    // The chunk walk, then the steps after it; never throws.
    void Run();

private:
    // A handler met its chunk's end, or a count that does not fit its chunk.
    struct Damaged
    {};
    // What the walk does after a handler.
    enum class After
    {
        Enter, // a container: its children are the next chunks
        Skip,  // the rest of the chunk's data is skipped
        Stop,  // the walk ends
    };

    // --- reading (zelV3DSWalk.cpp) ---
    ZELDWORD Position();
    ZELDWORD LeftInChunk();
    void Read(void* out, ZELDWORD count);
    ZELWORD ReadU16();
    ZELDWORD ReadU32();
    float ReadFloat();
    VTriple ReadTriple();
    std::string ReadString();
    void SkipTo(ZELDWORD end);
    void WalkChunks();
    After Handle(ZELWORD id, ZELDWORD dataLength, std::string& message);
    void Log(const std::string& text, int type, int priority);

    // --- handlers (zelV3DSWalk.cpp) ---
    After ReadVertices();
    After ReadFaces();
    After ReadFaceMaterials();
    After ReadTexCoords();
    After ReadLocalAxes();
    After ReadColour(bool bytes);
    After ReadLight();
    After ReadSpotlight();
    After ReadCamera();

    // --- materials and states (zelV3DSMaterial.cpp) ---
    void LoadMap(const std::string& fileName);
    CZelVMaterial* LoadMapFile(const std::string& path, const std::string& name);
    void RebuildTextureMatrix();
    CZel3DSStateNode* StateRecord(const std::string& objectName, CZel3DSMaterial* material);
    CZel3DSMaterial* FindMaterial(const std::string& name) const;
    void WhitenTexturedStates();

    // --- objects (zelV3DSObject.cpp) ---
    void FinishObject();

    // --- key-frame nodes (zelV3DSKeyframe.cpp) ---
    After ReadNodeHeader(ZELWORD id, std::string& message);
    After ReadInstanceName(ZELWORD id, std::string& message);
    After ReadTrack(std::vector<CZel3DSKey>& keys, int valueCount);
    void BuildKeyframes();

    CZel3DS& m_Loader;
    CZelVideoEngine* m_pEngine;
    CZelStream* m_pStream;
    CZelVModel* m_pModel;
    const T_ZELArray<CZelString*>& m_MaterialPaths;
    // The folder of the stream's file ("" for streams without one), ending with '/'.
    std::string m_StreamFolder;

    // Stream bytes before the load began, and the bytes the load may walk.
    ZELDWORD m_nStart = 0;
    ZELDWORD m_nSize = 0;
    // End (from the load's start) of the chunk being handled.
    ZELDWORD m_nChunkEnd = 0;

    std::string m_ObjectName;
    std::unique_ptr<CZel3DSObject> m_pObject;
    CZel3DSMaterial* m_pCurrentMaterial = nullptr;
    CZelVLight* m_pCurrentLight = nullptr;
    // The colour the next colour chunk fills: a material's slot or the current light's colour.
    Color4* m_pColourTarget = nullptr;
    Color4 m_LightColour{1, 1, 1, 1};
    float* m_pPercentTarget = nullptr;
    CZel3DSKeyframeChunk* m_pCurrentKeyframe = nullptr;

    std::vector<std::unique_ptr<CZel3DSMaterial>> m_Materials; // every material read
    std::map<std::string, CZel3DSMaterial*> m_MaterialsByName; // the first of each name
    std::map<std::string, std::unique_ptr<CZel3DSStateNode>> m_StateNodes;
    std::vector<CZel3DSStateNode*> m_StateOrder; // in order of creation
    std::vector<std::unique_ptr<CZel3DSKeyframeChunk>> m_Keyframes;
};
