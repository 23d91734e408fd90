// A node of a light map's packing tree: a rectangle of lumels, either split in two children or a
// leaf that may hold one face's element. The root stands for one 1024 x 1024 light-map texture
// and owns its lumel buffer (3 bytes a lumel, blue, green, red, row by row), which every node of
// the tree shares. A lumel whose bytes are 255 has not been written: written bytes stay at most
// 254.
#pragma once

#include "zelMathTypes.h"
#include "zelSync.h"
#include "zelTypes.h"

class CZelVLightMapProcessor;
class CZelVLight;
class CZelVOctreeNode;
class CZelVTexture;
struct FaceArrayElement;

// One shadow ray: from origin along direction (unit length) to the lumel at distance.
struct ZelLightMapRay
{
    VTriple origin;
    VTriple direction;
    float distance = 0.0f;
    const CZelVLight* light = nullptr;
    CZelVOctreeNode* startLeaf = nullptr;
};

class ZEL_API CLightRectNode
{
public:
    // An empty leaf with no rectangle.
    CLightRectNode(CZelVLightMapProcessor* processor, CLightRectNode* parent);
    // Deletes both subtrees; the root also destroys its lock (the lumels are the processor's).
    ~CLightRectNode();
    CLightRectNode(const CLightRectNode&) = delete;
    CLightRectNode& operator=(const CLightRectNode&) = delete;

    void SetRect(float x0, float y0, float x1, float y1);
    // Places the element in the subtree: the node that took it, or null.
    CLightRectNode* Insert(FaceArrayElement* element);
    // Clears the node holding the element and the element's rectangle; splits and free areas
    // stay as they are.
    void Remove(FaceArrayElement* element);
    int HasElements() const;
    // On a root: a width x height x 3 buffer of 255 shared with every node; 0 when it cannot be
    // allocated.
    int AllocateLumels();
    // Light-map coordinates of every placed face, into its partition's buffer.
    void ComputeLightMapUVs();
    // Shades every placed face of the subtree; stops at the next lumel once cancelled.
    void PopulateLumels(unsigned char** lumels);
    // 0 when the shadow ray's light gives nothing (too weak or nothing hit), 1 when blocked, 2
    // when it reaches the lumel; energy is the light's factor for this lumel.
    int CastShadowRay(const ZelLightMapRay& ray, float& energy);
    // 0 for null and for an unset lumel.
    static int IsLumelSet(const unsigned char* lumel);
    // Each lumel of each placed rectangle becomes the mean of its set neighbours inside the
    // same rectangle (0 without one), written to output.
    void SmoothLumels(const unsigned char* lumels, unsigned char* output) const;
    // A new texture of the lumels (one reference, the caller's); null without lumels or when
    // the engine makes none.
    CZelVTexture* CreateTexture();
    // Every partition placed in the subtree without a light map takes the texture.
    void AssignTexture(CZelVTexture* texture);

    // Adds 254 x value (limited, NaN as 0) to the lumel's three bytes (value given as red,
    // green, blue); an unset lumel starts from 0.
    static void WriteLumel(unsigned char* lumel, const float rgb[3]);

    CZelVLightMapProcessor* GetProcessor() const { return m_pProcessor; }
    CLightRectNode* GetParent() const { return m_pParent; }
    CLightRectNode* GetLeft() const { return m_pLeft; }
    CLightRectNode* GetRight() const { return m_pRight; }
    float GetX0() const { return m_fX0; }
    float GetY0() const { return m_fY0; }
    float GetX1() const { return m_fX1; }
    float GetY1() const { return m_fY1; }
    FaceArrayElement* GetElement() const { return m_pElement; }
    unsigned char* GetLumels() const { return m_pLumels; }
    float GetFreeArea() const { return m_fFreeArea; }
    void SetFreeArea(float area) { m_fFreeArea = area; }
    // The root's lumel buffer leaves the tree (for the processor to free).
    unsigned char* DetachLumels();

private:
    void ShareLumels(unsigned char* lumels, ZELMUTEX lock);
    // Shades one placed element.
    void ShadeElement(unsigned char* lumels);

    CZelVLightMapProcessor* m_pProcessor;
    CLightRectNode* m_pParent;
    CLightRectNode* m_pLeft = nullptr;
    CLightRectNode* m_pRight = nullptr;
    float m_fX0 = 0.0f;
    float m_fY0 = 0.0f;
    float m_fX1 = 0.0f;
    float m_fY1 = 0.0f;
    FaceArrayElement* m_pElement = nullptr;
    unsigned char* m_pLumels = nullptr;
    ZELMUTEX m_hLock = nullptr;
    float m_fFreeArea = 0.0f;
};
