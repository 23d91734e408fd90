// The slot order that tools and plug-ins built against the core's headers rely on: each
// operation's index in its class's table of virtual operations, counted as the core numbers them
// (the 32 of CTxObject first, the destructor as one).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "TxButton.h"
#include "TxEditorModule.h"
#include "TxStackNode.h"
#include "TxVideoModule.h"

namespace
{
// The compiler's virtual-table index of a virtual member function (a pointer to one holds one
// more than its byte offset in the table), less one for the destructor's second entry.
template <class F> long Slot(F member)
{
    // Mirrors how a member function pointer is laid out: first the function's address or its
    // tagged table offset, then the adjustment to the this pointer. Only the first word is used
    // here.
    struct Raw
    {
        std::uintptr_t pointer;
        std::ptrdiff_t adjust;
    } raw;
    // Stops the build on a compiler whose member pointers have another size, where the copy below
    // would read the wrong bytes.
    static_assert(sizeof(member) == sizeof(raw), "a member pointer is two words");
    // The language has no cast from a member pointer to an integer, so the bytes are copied out.
    std::memcpy(&raw, &member, sizeof(raw));
    // A set low bit marks a virtual function. A plain function's address is even here, so the bit
    // tells the two apart.
    if ((raw.pointer & 1) == 0)
        return -1; // not virtual
    // Example with 8-byte pointers: a function in table entry 2 has byte offset 16 and is stored
    // as 17; (17 - 1) / 8 gives 2, and taking off the destructor's second entry gives slot 1. The
    // result is the core's number only for operations that come after the destructor in the table.
    // A class without one needs the correction made in the editor module's test.
    return static_cast<long>((raw.pointer - 1) / sizeof(void*)) - 1;
}

// Checks that the listed slots run upward by one from first, so {32, 33, 34} passes with first 32.
// The order of the list is the contract: a new operation in the middle of a class shifts all that
// follow, and the lowest failing index shows where the shift starts.
void ExpectConsecutive(const std::vector<long>& slots, long first)
{
    // The check does not stop at a mismatch, so one run reports every operation that moved. An
    // operation that is no longer virtual shows up as -1.
    for (std::size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(first + static_cast<long>(i), slots[i]) << "operation " << i;
}
} // namespace

TEST(SlotTest, CTxObjectHas32Operations)
{
    // The last of the 32 operations. With the destructor as slot 0 they are numbered 0 to 31, so a
    // derived class's own operations start at 32, the first slot passed in the tests below.
    EXPECT_EQ(31, Slot(&CTxObject::CallExtension));
    // Slot 1 rather than 0, because the destructor holds slot 0. It also shows that the correction
    // in Slot is right for classes derived from CTxObject.
    EXPECT_EQ(1, Slot(&CTxObject::AddRef));
}

TEST(SlotTest, ButtonOperationsFollowInTheirOrder)
{
    using B = CTxButton;
    // These 24 operations take slots 32 to 55, with OnChar last at 55. The casts choose between
    // overloads, whose bare names would be ambiguous. Each overload has its own slot, so their
    // relative order counts too: Editor_SetWorldPosition with three floats is 33 and the one with
    // a VTriple is 34. When an operation is added to the button, it belongs after OnChar; anywhere
    // earlier it renumbers the ones behind it.
    ExpectConsecutive({Slot(&B::Editor_GetWorldPosition),
                       Slot(static_cast<void (B::*)(float, float, float)>(&B::Editor_SetWorldPosition)),
                       Slot(static_cast<void (B::*)(const VTriple&)>(&B::Editor_SetWorldPosition)),
                       Slot(&B::Editor_SetWorldObject),
                       Slot(&B::Editor_SetWorldObjectPlane),
                       Slot(&B::SetEditorModule),
                       Slot(&B::Render),
                       Slot(&B::RenderOverlay),
                       Slot(&B::OnCursorOn),
                       Slot(&B::OnCursorOff),
                       Slot(&B::SetToolTip),
                       Slot(&B::GetHtmlHelpLocation),
                       Slot(&B::Editor_OnUpdateStatusBar),
                       Slot(&B::Editor_OnTimer),
                       Slot(&B::OnBtnDown),
                       Slot(&B::OnBtnUp),
                       Slot(&B::GetWidth),
                       Slot(&B::SetWidth),
                       Slot(&B::Editor_GetDefaultCursor),
                       Slot(&B::Editor_OnSelectedFromToolbar),
                       Slot(&B::Editor_OnUnselectedFromToolbar),
                       Slot(static_cast<std::uint32_t (B::*)(CTxModelSubdivisionInfo*)>(&B::AddPolygon)),
                       Slot(static_cast<std::uint32_t (B::*)(std::uint32_t, TXVtx3*, std::uint32_t, unsigned short*,
                                                             CTxModelSubdivisionInfo*)>(&B::AddPolygon)),
                       Slot(&B::OnChar)},
                      32);
    using T = CTxToolbar;
    // The toolbar's own six operations take slots 32 to 37. The numbering starts again at 32 for
    // each class that adds its operations straight after those of CTxObject, so the same number
    // means different operations in different classes.
    ExpectConsecutive({Slot(&T::GetSupportedUIs), Slot(&T::AddEmptySpace), Slot(&T::AddButton), Slot(&T::RemoveButton),
                       Slot(&T::GetButtonCount), Slot(&T::GetButton)},
                      32);
    using N = CTxStackNode;
    // The history node adds five operations, slots 32 to 36. Invoke and Revert, at 35 and 36, are
    // the ones its kinds override; an override keeps the slot of the operation it replaces, so the
    // kinds need no list of their own.
    ExpectConsecutive({Slot(&N::AddChild), Slot(&N::Push), Slot(&N::Pop), Slot(&N::Invoke), Slot(&N::Revert)}, 32);
}

TEST(SlotTest, TheVideoModulesOperationsAreSlots32To109)
{
    using V = CTxVideoModule;
    // The list has 78 entries, so it ends at 32 + 78 - 1 = 109. Where a name has two overloads,
    // the casts fix which comes first: gfxEndRender with a ZELHDC is slot 44 and the one without
    // arguments is 45. The longer gfxDrawPolygon, which takes indices, is 50 and the shorter one
    // 51. Swapping two such declarations in the header would still compile, but a plug-in built
    // earlier would then call the wrong one.
    ExpectConsecutive(
        {Slot(&V::gfxCreateModel),
         Slot(&V::gfxCreateFont),
         Slot(&V::gfxLoadMaterial),
         Slot(&V::gfxLoadModel),
         Slot(&V::gfxSaveMaterial),
         Slot(&V::gfxSaveModel),
         Slot(&V::gfxFreeMaterial),
         Slot(&V::gfxFreeModel),
         Slot(&V::gfxGetMaterial),
         Slot(&V::gfxSetViewport),
         Slot(&V::gfxGetViewport),
         Slot(&V::gfxBeginRender),
         Slot(static_cast<void (V::*)(ZELHDC)>(&V::gfxEndRender)),
         Slot(static_cast<void (V::*)()>(&V::gfxEndRender)),
         Slot(&V::gfxFlush),
         Slot(&V::gfxClear),
         Slot(static_cast<void (V::*)(float, float, float, const char*, int)>(&V::gfxPrint)),
         Slot(static_cast<void (V::*)(const VTriple&, const char*)>(&V::gfxPrint)),
         Slot(
             static_cast<void (V::*)(ETXPolygonType, std::int32_t, const TXVtx3*, std::int32_t, const unsigned short*)>(
                 &V::gfxDrawPolygon)),
         Slot(static_cast<void (V::*)(ETXPolygonType, std::int32_t, const TXVtx3*)>(&V::gfxDrawPolygon)),
         Slot(static_cast<void (V::*)(const VTriple&, float, float*, float*, float, float)>(&V::gfxDrawBillboard)),
         Slot(static_cast<void (V::*)(const VTriple&, float, float, float)>(&V::gfxDrawBillboard)),
         Slot(&V::gfxRenderModel),
         Slot(&V::gfxRenderModelSubdivision),
         Slot(&V::gfxPushState),
         Slot(&V::gfxPopState),
         Slot(&V::gfxEnableLighting),
         Slot(&V::gfxEnableTextures),
         Slot(&V::gfxCullFace),
         Slot(&V::gfxDepthFunc),
         Slot(&V::gfxSrcBlendFunc),
         Slot(&V::gfxDstBlendFunc),
         Slot(&V::gfxMaterial),
         Slot(&V::gfxMaterialColor),
         Slot(&V::gfxGetMaterialColor),
         Slot(&V::gfxTranslate),
         Slot(&V::gfxRotate),
         Slot(&V::gfxScale),
         Slot(&V::gfxLookAt),
         Slot(&V::gfxPerspective),
         Slot(&V::gfxOrtho),
         Slot(&V::gfxMatMul),
         Slot(&V::gfxSetMatrixMode),
         Slot(&V::gfxPushMatrix),
         Slot(&V::gfxPopMatrix),
         Slot(&V::gfxLoadIdentity),
         Slot(&V::gfxGetMatrix),
         Slot(&V::gfxSetMatrix),
         Slot(&V::gfxLockRenderState),
         Slot(&V::gfxUnlockRenderState),
         Slot(&V::gfxLockRenderMesh),
         Slot(&V::gfxUnlockRenderMesh),
         Slot(&V::gfxAllIdentityTransforms),
         Slot(&V::gfxResetAllLights),
         Slot(&V::gfxAddLight),
         Slot(&V::gfxSetLightType),
         Slot(&V::gfxSetLightEnabled),
         Slot(&V::gfxSetLightDirection),
         Slot(&V::gfxSetLightAmbientColor),
         Slot(&V::gfxSetLightDiffuseColor),
         Slot(&V::gfxSetLightSpecularColor),
         Slot(&V::gfxGetModelBounds),
         Slot(&V::gfxGetModelIdentityBounds),
         Slot(&V::gfxFindClosestPolygon),
         Slot(&V::gfxFindClosestPolygonByViewport),
         Slot(&V::gfxTransformModel),
         Slot(&V::gfxSetModelMatrix),
         Slot(&V::gfxSetModelLightProperty),
         Slot(&V::gfxAssociateMaterialWithModel),
         Slot(&V::gfxUnassociateMaterialWithModel),
         Slot(&V::gfxAttachPolygonToModel),
         Slot(&V::gfxCopyModel),
         Slot(&V::gfxBuildCollisionInfo),
         Slot(&V::gfxFreeCollisionInfo),
         Slot(&V::gfxGetSupportedMaterialFormats),
         Slot(&V::gfxGetSupportedModelFormats),
         Slot(&V::gfxEnterCriticalSection),
         Slot(&V::gfxExitCriticalSection)},
        32);
    // Pins the end of the table by number, apart from the list above. An operation inserted
    // anywhere before it would push it to 110, while one appended after it leaves all the checked
    // slots as they are.
    EXPECT_EQ(109, Slot(&V::gfxExitCriticalSection));
}

// The editor module has no destructor in its table: its operations are slots 0 to 114 in this
// order, which every toolbar plug-in relies on.
TEST(SlotTest, TheEditorModulesOperationsAreSlots0To114)
{
    using M = CTxEditorModule;
    // Slot takes one off for every class, so here its results are one too low: the operation in
    // table entry 0 is stored as 1 and comes out as (1 - 1) / 8 - 1 = -1. Adding this constant
    // gives the true slot.
    const long noDestructor = 1; // Slot counts a destructor's second entry the module lacks
    // The expected run starts at -1 instead of 0 for the reason above, and its 115 entries end at
    // 113, which stands for slot 114. Reserved7 to Reserved10 fill slots 7 to 10 and are part of
    // the layout: without them GetAllDominoCount would drop from 11 to 7, and everything after it
    // would move by four as well. Giving this class a virtual destructor would add table entries
    // and shift the operations declared after it.
    ExpectConsecutive({Slot(&M::ResetToolState),
                       Slot(&M::RefreshViews),
                       Slot(&M::SetModified),
                       Slot(&M::SetViewTimer),
                       Slot(&M::KillViewTimer),
                       Slot(&M::BeginTestCommand),
                       Slot(&M::FindClosestObject),
                       Slot(&M::Reserved7),
                       Slot(&M::Reserved8),
                       Slot(&M::Reserved9),
                       Slot(&M::Reserved10),
                       Slot(&M::GetAllDominoCount),
                       Slot(&M::GetHelperPlane),
                       Slot(&M::SetHelperPlane),
                       Slot(&M::IsCursorInView),
                       Slot(&M::GetEyeByViewportPos),
                       Slot(&M::GetDirectionByViewportPos),
                       Slot(&M::GetCameraUp),
                       Slot(&M::GetCursorViewportPos),
                       Slot(&M::SetCursorViewportPos),
                       Slot(&M::GetCameraMatrix),
                       Slot(&M::BeginTransaction),
                       Slot(&M::EndTransaction),
                       Slot(&M::ClearUndoRedo),
                       Slot(&M::AddDominoes),
                       Slot(&M::ConnectDominoes),
                       Slot(&M::AddDominoPicture),
                       Slot(&M::AddWorldObject),
                       Slot(&M::AddTrigger),
                       Slot(&M::AddParrotHop),
                       Slot(&M::GetSelectedMachineTemplate),
                       Slot(&M::GetMachineTemplate),
                       Slot(&M::RenameMachineTemplate),
                       Slot(&M::GetActiveContentPack),
                       Slot(&M::GetActiveDominoSet),
                       Slot(&M::GetEditorMode),
                       Slot(&M::GetNewObjectPhysicsType),
                       Slot(&M::IsKeyDown),
                       Slot(&M::GetCurrentMaterialName),
                       Slot(&M::GetCurrentMaterial),
                       Slot(&M::GetDominoMaterial),
                       Slot(&M::SnapPosition),
                       Slot(&M::SnapAngle),
                       Slot(&M::GetSnapValue),
                       Slot(&M::LockCameraInputs),
                       Slot(&M::UnlockCameraInputs),
                       Slot(&M::GetTextureMappingMode),
                       Slot(&M::GetTextureFixedScale),
                       Slot(&M::GetTextureSizeScale),
                       Slot(&M::AddToolbar),
                       Slot(&M::RemoveToolbar),
                       Slot(&M::GetToolbarCount),
                       Slot(&M::SetCursor),
                       Slot(&M::AddMachine),
                       Slot(&M::AddMachineTemplate),
                       Slot(&M::ReadSetting),
                       Slot(&M::IsSmartSnappingEnabled),
                       Slot(&M::ShowMessageBox),
                       Slot(&M::BrowseForFile),
                       Slot(&M::ImportModel),
                       Slot(&M::ImportMaterial),
                       Slot(&M::AddLight),
                       Slot(&M::AddCheckpoint),
                       Slot(&M::SetOverheadCamera),
                       Slot(&M::AddHint),
                       Slot(&M::AddFlyByPoint),
                       Slot(&M::AddChasePoint),
                       Slot(&M::HasThumbnailCamera),
                       Slot(&M::SetHasThumbnailCamera),
                       Slot(&M::SetThumbnailCamera),
                       Slot(&M::AddLaser),
                       Slot(&M::AddGearSocket),
                       Slot(&M::AddParticleEmitter),
                       Slot(&M::AddPulleyCtrlPoint),
                       Slot(&M::AddPulleyRopeSegment),
                       Slot(&M::AlignPulleyCtrlPoint),
                       Slot(&M::AddWireCtrlPoint),
                       Slot(&M::AddWireSegment),
                       Slot(&M::GetFirstSelectedObject),
                       Slot(&M::GetNextSelectedObject),
                       Slot(&M::GetModelViewMatrix),
                       Slot(&M::GetProjectionViewMatrix),
                       Slot(&M::GetNearPlane),
                       Slot(&M::GetFarPlane),
                       Slot(&M::GetMainWindow),
                       Slot(&M::PickMaterial),
                       Slot(&M::StopSimulation),
                       Slot(&M::StepBackward),
                       Slot(&M::PauseSimulation),
                       Slot(&M::PlaySimulation),
                       Slot(&M::TestPlayInGame),
                       Slot(&M::StepForward),
                       Slot(&M::FastForward),
                       Slot(&M::TestFlyBy),
                       Slot(&M::TestChase),
                       Slot(&M::PromptForText),
                       Slot(&M::GetInstallPath),
                       Slot(&M::DrawRotationIndicator),
                       Slot(&M::SetCurrentTool),
                       Slot(&M::GetCurrentTool),
                       Slot(&M::DeselectCurrentTool),
                       Slot(&M::GetDisplayFlags),
                       Slot(&M::SetHiddenDisplayFlags),
                       Slot(&M::SetForcedDisplayFlags),
                       Slot(&M::GetCursorWrapX),
                       Slot(&M::GetCursorWrapY),
                       Slot(&M::CreateRenderWindow),
                       Slot(&M::DestroyRenderWindow),
                       Slot(&M::SelectRenderWindow),
                       Slot(&M::RestoreRenderContext),
                       Slot(&M::MoveRenderWindow),
                       Slot(&M::GetRenderWindowCamera),
                       Slot(&M::BeginRenderWindowFrame),
                       Slot(&M::EndRenderWindowFrame),
                       Slot(&M::CreateMaterialBitmap)},
                      -noDestructor);
    // Both ends are checked again as the plug-ins count them, with the correction added back: 113
    // + 1 = 114 for the last operation and -1 + 1 = 0 for the first.
    EXPECT_EQ(114, Slot(&M::CreateMaterialBitmap) + noDestructor);
    EXPECT_EQ(0, Slot(&M::ResetToolState) + noDestructor);
}
