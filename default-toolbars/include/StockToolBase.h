// What the default toolbars' tools share: the object-creating base CAddPrimitive, the material
// rule, the resource loader, and the right-drag turn of the rotating tools.
//
// How the editor drives a tool: it installs its module (SetEditorModule) and calls
// Editor_OnSelectedFromToolbar when the user picks the button (a tool answers 1 and stays
// current, a command acts and answers 0); before each mouse event it sets the world position,
// object and plane under the cursor, then calls OnBtnDown, OnBtnUp or OnCursorOn. The core
// button's hooks lock the camera while a button is held and drop the current tool on a right
// click released within 0.01 viewport units of its press. Everything runs on the editor's
// interface thread under its play-thread lock; the tools take no locks.
#pragma once

#include <cstdint>

#include "TxButton.h"
#include "zelMathTypes.h"

class CTxWorldObject;
class CZelVMaterial;
struct TxResourceTable;

namespace stockbars
{

// A viewport movement at or below this (in -1..1 viewport units) is a click, not a drag.
constexpr float kClickTolerance = 0.01f;

class CAddPrimitive : public CTxButton
{
public:
    // A world object of the script kind constructorName ("CreateTxBox"), with its default
    // properties and the active set's model, added to the active set through the editor (which
    // names it after objectName and records "Create '<name>'"); the document is marked modified.
    // Null, with nothing changed, when the core makes no such object or there is no editor, and
    // null when no level took it. The pointer is borrowed from the level, which holds the object.
    CTxWorldObject* CreateWorldObject(const char* constructorName, const char* objectName);
    // The palette's current material (looked up by name; a name the video engine does not know
    // gives null, which is applied all the same) on every partition of the object.
    void ApplyCurrentMaterial(CTxWorldObject* object);
};

// Gives every partition of the object's model the material.
void ApplyMaterialToObject(CTxWorldObject* object, CZelVMaterial* material);

// The bytes of the plug-in's resource of that type and number: 0 with data and size set, -1
// (outputs untouched) when the table is missing or has no such resource.
int LoadPluginResource(const TxResourceTable* table, std::uint32_t id, const char* type, const unsigned char** data,
                       std::uint32_t* size);

// The turn of a right drag: whole degrees, twice the viewport drag sum in radians, truncated
// toward zero.
float DragTurnRadians(const VDouble& down, const VDouble& now);
// Whether the viewport moved more than kClickTolerance from down (in either coordinate).
bool MovedBeyondClick(const VDouble& down, const VDouble& now);

} // namespace stockbars
