// A level summary's fixtures: a template with the resource's markers (one cell per marker, so a
// test can find each value) and shapes with real meshes in a level.
#pragma once

#include <string>

#include "TxBasicDominoSet.h"
#include "TxVariant.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "zelVModel.h"
#include "zelVStateNode.h"

namespace editortest
{

inline const std::string kSummaryTemplate =
    "<html><body><h1>Domino Set Summary</h1><table>"
    "<tr><td>Name</td><td><b><!-- Editor_Name --></b></td></tr>"
    "<tr><td>Author</td><td><!-- Editor_Author --></td></tr>"
    "<tr><td>Comments</td><td><!-- Editor_Comments --></td></tr></table>"
    "<h1>Content Counts</h1><table border=1>"
    "<tr><td>Dominoes</td><td>[D:<!-- Editor_Dominoes -->]</td></tr>"
    "<tr><td>Shapes</td><td>[S:<!-- Editor_Shapes -->]</td></tr>"
    "<tr><td>Triangles</td><td>[T:<!-- Editor_Triangles -->]</td></tr></table>"
    "<h1>Itemized Shape List</h1><table border=1><tr><td>Name</td><td>Group</td><td>Triangles</td></tr>"
    "<!-- Editor_ShapeList_Begin -->"
    "<tr><td>{<!-- Editor_Shape_Name -->|<!-- Editor_Shape_Group -->|<!-- Editor_Shape_Triangles -->}</td></tr>"
    "<!-- Editor_ShapeList_End --></table>"
    "<h1>Shadow List</h1><table border=1><tr><td>Name</td><td>Cast ID</td><td>Capture ID</td></tr>"
    "<!-- Editor_ShadowList_Begin -->"
    "<tr><td>(<!-- Editor_ShadowShape_Name -->|<!-- Editor_ShadowShape_CastID -->|"
    "<!-- Editor_ShadowShape_CaptureID -->)</td></tr>"
    "<!-- Editor_ShadowList_End --></table></body></html>";

// A shape named name in the level (group id -1 for none), with triangles indexed triangles of
// its own in the level's model.
inline CTxWorldObject* AddMeshShape(CTxBasicDominoSet& level, const char* name, long group, int triangles)
{
    if (level.GetModel() == nullptr)
        level.LoadEmptyModel();
    CTxWorldObject* shape = level.AddShape(name, group);
    if (shape == nullptr || level.GetModel() == nullptr)
        return shape;
    CZelVStateNode state;
    for (int i = 0; i < triangles; ++i)
    {
        const float x = static_cast<float>(i);
        const float positions[] = {x, 0, 0, x, 0, 1, x + 1, 0, 1};
        const float normals[] = {0, 1, 0, 0, 1, 0, 0, 1, 0};
        const ZELWORD indices[] = {0, 1, 2};
        level.GetModel()->AddPolygonToModel(ZEL_MESH_TRIANGLES, 3, positions, normals, nullptr, nullptr, indices, 3,
                                            shape->GetName(), 0, &state);
    }
    return shape;
}

} // namespace editortest
