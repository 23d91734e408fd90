// The "Model Import Preview" window's content, toolkit-free: the parts (named mesh subdivisions)
// of a loaded model with a tick each, what the preview draws, where its camera looks, and on OK
// the world objects, meshes and checkpoint cameras the ticked parts become in the level. Cancel
// adds nothing: the level is only touched by CreateWorldObjects.
//
// The preview itself is drawn by a viewport of the 3D view's kind; the window reaches it only
// through IModelPreviewView, which the view's model preview viewport implements in the program.
// Interface thread only.
#pragma once

#include <string>
#include <vector>

#include "zelMathTypes.h"

class CTxBasicDominoSet;
class CTxWorldObject;
class CZelVContext;
class CZelVModel;

namespace editor
{

struct EditContext;

constexpr const char* kModelImportPreviewCaption = "Model Import Preview";

// What the window needs of its preview viewport.
class IModelPreviewView
{
public:
    virtual ~IModelPreviewView() = default;
    // The ticked parts changed: draw again.
    virtual void RefreshPreview() = 0;
    // Aims the active camera at the box: distance D = 0.8 x the framing distance of its corners,
    // from (0, -0.25 D, -D) off its centre.
    virtual void FrameBounds(const VTriple& minimum, const VTriple& maximum) = 0;
};

struct ModelPart
{
    std::string name;
    bool import = true;
};

class CModelImportPreviewModel
{
public:
    explicit CModelImportPreviewModel(CTxBasicDominoSet* set) : m_pSet(set) {}

    // Once per subdivision of the model, in the model's order; ticked.
    void AddPartName(const std::string& name) { m_Parts.push_back(ModelPart{name, true}); }
    // The loaded model (not owned; the caller releases it after the window).
    void SetModel(CZelVModel* model) { m_pModel = model; }
    // Every subdivision name of the model, in order.
    void AddAllParts(CZelVModel* model);

    const std::vector<ModelPart>& GetParts() const { return m_Parts; }
    // A row's tick changed: the first part of that name takes it; the preview is drawn again.
    // Ignored while the window initialises.
    void SetPartTicked(const std::string& name, bool ticked);
    void SetInitialising(bool initialising) { m_bInitialising = initialising; }
    void SetView(IModelPreviewView* view) { m_pView = view; }

    // The parts the preview draws: the ticked rows' names, in order.
    std::vector<std::string> GetPartsToDraw() const;
    // Draws those parts of the model on the context (the preview viewport's scene).
    void RenderCheckedParts(CZelVContext* context) const;
    // The merged bounds of every part; false when the model has none (the camera then stays).
    bool GetFramingBounds(VTriple& minimum, VTriple& maximum) const;
    // The window's start: frames the camera on the parts.
    void FrameCamera();

    // OK: each ticked part becomes an immobile world object of the level in one new group, its
    // mesh appended to the level's model under a name no object of the level has (the part and
    // the object take it; an existing object of the part's name is left alone); every camera of
    // the model becomes a checkpoint named after it (made unique). The new objects.
    std::vector<CTxWorldObject*> CreateWorldObjects(const EditContext& context);

private:
    CTxBasicDominoSet* m_pSet;
    CZelVModel* m_pModel = nullptr;
    IModelPreviewView* m_pView = nullptr;
    std::vector<ModelPart> m_Parts;
    bool m_bInitialising = false;
};

// The world matrix of a checkpoint looking from eye at center with up (the view matrix's inverse
// with its first and third axes turned round), as the model's cameras give it.
void CheckpointMatrixFromCamera(const VTriple& eye, const VTriple& center, const VTriple& up, float out[16]);

} // namespace editor
