// Hiding single faces of the level's objects: the meshes made ready (both sides of a two-sided
// face become faces of their own, one face per triangle) and a face taken out of an object's part
// of the level's model, kept, when asked, in the invisible companion object "<name>_Hidden".
// Interface thread only, under the play lock the main viewport's dispatch holds.
#pragma once

#include <string>
#include <vector>

class CTxBasicDominoSet;
class CTxWorldObject;
class CZelVFace;

namespace editor
{

// The companion object's name for an object's hidden faces.
std::string HiddenFacesName(const std::string& objectName);
// For the objects' parts of the level's model: every two-sided state split into one-sided ones,
// the parts out of the model's octree, every partition's faces one per triangle. Objects
// without a part of the level's model are left as they are.
void PrepareFaceHiding(CTxBasicDominoSet& set, const std::vector<CTxWorldObject*>& objects);
// Removes the face from the object's part; with keep, a copy of it (corners, normals, texture
// coordinates and the partition's render state) goes to the part "<name>_Hidden", whose object
// is made invisible when the level has none yet. False, changing nothing, when the face is not
// one of the part's.
bool HideFace(CTxBasicDominoSet& set, CTxWorldObject& object, const CZelVFace* face, bool keep);

} // namespace editor
