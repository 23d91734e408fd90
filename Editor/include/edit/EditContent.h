// The document's edit operations on meshes and content: the domino picture and the sky (both
// recorded as creations), material assignment, the partition split and the scan of level files
// for the materials they use. Interface thread.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "edit/EditOperations.h"
#include "zelGUID.h"

class CTxContentPack;
class CZelVMaterial;
class CZelVVtx3List_Partition;

namespace editor
{

// The Lua collision handler every picture domino gets as "Script1".
extern const char* const kPictureScript;
// The sky's turning script, its "Script1".
extern const char* const kSkyScript;
// The sky materials of the standard pack in the sky picker's order (choice 1 is the first).
extern const char* const kSkyMaterials[5];

// "Create Domino Picture": rows x perRow picture dominoes, one object per row, placed by the
// matrix; the objects made (empty without a set or for counts below 1).
std::vector<CTxWorldObject*> AddDominoPicture(const EditContext& context, std::uint32_t rows, std::uint32_t perRow,
                                              CZelVMaterial* picture, const float* matrix);
// The sky picker, then a sky sphere "Sky" of the chosen material from the pack (when given),
// recorded as a creation; null on Cancel or a choice of no sky.
CTxWorldObject* AddSky(const EditContext& context, CTxContentPack* standardPack);

// Gives the material to every mesh partition of the object, or to the one partition; when a walk
// finds nothing left to change the history is emptied and the document marked modified.
void SetObjectMaterial(const EditContext& context, CTxWorldObject* object, CZelVMaterial* material);
void SetPartitionMaterial(const EditContext& context, CTxWorldObject* object, std::uint32_t partition,
                          CZelVMaterial* material);

// The position of a pick's partition in the walk the two setters above count in; -1 when the
// partition is none of the object's own (a domino's slice of the shared model answers -1).
int PartitionIndexOf(CTxWorldObject* object, const CZelVVtx3List_Partition* partition);
// The material of the object's partition at that position of the walk; null past the end.
CZelVMaterial* PartitionMaterialOf(CTxWorldObject* object, int partition);

// Where a partition of indices [start, end) is split: at the whole triangle nearest its middle,
// rounding down; 0 when the partition is not split (2 faces or fewer, or 6 indices or fewer).
std::uint32_t PartitionSplitIndex(std::uint32_t start, std::uint32_t end, std::uint32_t faces);

// The material GUIDs (chunk 0x8000012A) found anywhere in a level file's chunk tree, nested ones
// included. The walk ends at a chunk running past its parent or the file, at nesting past 128
// levels or at a cut file, keeping what it found.
void CollectLevelMaterials(const std::vector<std::uint8_t>& bytes, std::set<zelGUID>& used);
// Every "*.set" file of the folder scanned as above.
void CollectFolderMaterials(const std::string& folder, std::set<zelGUID>& used);
// Machine-template editing only: removes from the pack every material of its categories that no
// machine template draws with and no level file of the folder names. History and modified flag
// stay as they are.
void RemoveUnusedMaterials(const EditContext& context, CTxContentPack* pack, const std::string& folder);

// Machine-template editing only: the pack removes every machine template of its categories (the
// unnamed one included). History and modified flag stay as they are.
void RemoveAllMachines(const EditContext& context, CTxContentPack* pack);

} // namespace editor
