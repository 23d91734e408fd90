// The document's mesh tools over the selected objects (the active set's selection of the
// editor's selectable kinds) and the set's model. None is recorded: each makes its change, then
// empties the history and marks the document modified. Interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "edit/EditOperations.h"

class CDominoSet;
class CTxMachineTemplateSet;
class CZelVideoEngine;

namespace editor
{

// Asks first; on Yes merges the selected plain objects into the focus object, unselects all and
// tells the frame; on No nothing changes.
void MergeSelectedObjects(const EditContext& context);
// Each selected object's mesh part has its vertex lists expanded, then every partition of more
// than two faces and more than six indices is split once at the whole triangle nearest its middle.
void SplitMeshPartitions(const EditContext& context);
// Level editing with an active camera only: the view's helper plane splits the focus object's
// mesh; everything is unselected, the history emptied and the frame told (flag 2).
void SplitObjectByHelperPlane(const EditContext& context);
// Every immobile plain object keeps only its first physics volume, without collision faces, and
// has its vertex lists expanded.
void DeleteImmobileFaces(const EditContext& context);
// Partitions of like materials merged; an immobile object first loses its first volume's
// collision faces.
void MergeLikePartitions(const EditContext& context);
enum class EMeshTool
{
    ExpandVertexLists,
    CollapseVertexLists,
    SmoothNormalsAverage,
    SmoothNormalsFromCentre,
    FlattenNormals,
    OptimizeFacesOn,
    OptimizeFacesOff,
};
void ApplyMeshTool(const EditContext& context, EMeshTool tool);
// The light-map settings, then on OK the bake; the history emptied, the document modified.
void BuildLightMap(const EditContext& context);
// The set's model drops its light maps; the set's models build or free their octrees; the set's
// model renumbers its part ids.
void ClearLightMap(const EditContext& context);
void BuildOctree(const EditContext& context);
void ClearOctree(const EditContext& context);
void ReindexMeshIDs(const EditContext& context);

// The level's model, or the object's, written to a new file at the path: VRML through the engine's
// own writer, COLLADA through the plug-in writer of that name. The history is untouched. False
// (with a message, and no file left) when nothing could be written.
bool ExportLevelModelVrml(const EditContext& context, CZelVideoEngine* engine, const std::string& path);
bool ExportObjectModelVrml(CZelVideoEngine* engine, CTxWorldObject* object, const std::string& path);
bool ExportLevelModelCollada(const EditContext& context, CZelVideoEngine* engine, const std::string& path);

// The level (a temporary one holding copies of the selection) written to a new file at the path
// against the content pack; the history is untouched. False (with a message, any earlier file
// left as it was) when it could not be written.
bool ExportDominoSet(const std::string& path, CDominoSet* level, CTxMachineTemplateSet* pack);
// The selection with the dominoes resting on it, its pulley and wire points and its joints, copied
// centred on the origin (the middle of their bounds) into a new level written as above. Nothing is
// written for an empty selection; false then and when the write fails.
bool ExportSelectionAsDominoSet(const EditContext& context, const std::string& path, CTxMachineTemplateSet* pack);

} // namespace editor
