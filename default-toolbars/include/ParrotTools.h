// The "Parrots" toolbar: CAddParrot places one named parrot (a level holds each name once),
// CAddParrotPerch places a perch and CAddParrotHop a hop point (a small trigger box that can name
// a related camera). The parrot and the perch turn with a right drag before they are placed.
// Interface thread only.
#pragma once

#include <functional>
#include <string>

#include "StockToolBase.h"

class CTxParrot;
class CTxTriggerBox;
class CTxWorldObject;
class CZelVModel;

namespace stockbars
{

// The editor's cursor of the parrot and perch tools.
constexpr ETXEditorCursorType kParrotCursor = 2;

// Where the parrot tool meets the level; the defaults are the core's (the active level's parrot
// of the name, the shared parrot model with one reference, TumbleMgr_AddParrot).
struct ParrotLevelAccess
{
    std::function<bool(const char* name)> hasParrot;
    std::function<CZelVModel*(const char* name)> getModel;
    std::function<CTxParrot*(const char* name, const float* matrix)> addParrot;
    static ParrotLevelAccess Core();
};

// The right-drag turn the parrot and perch share: the world position frozen while the right
// button is down, the angle snapped by the editor, a right click deselecting the tool.
class CParrotRotatingTool : public CTxButton
{
public:
    CParrotRotatingTool();

    void Editor_SetWorldPosition(float x, float y, float z) override;
    void Editor_SetWorldPosition(const VTriple& position) override;
    ETxCmdResult OnCursorOn(const VDouble& position, VTriple* worldPoint) override;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;

    // The turn (drag times orientation) with translation = world position + offset.
    void GetPlacementMatrix(const VTriple& offset, float out[16]) const;

protected:
    // The core button's release, then the turn's end for the right button; true when it was the
    // right one (the caller then stops).
    bool ReleaseRight(ETXCmd button, const VDouble& position, VTriple* worldPoint);
    void ResetTurn();
    void RenderRotationOverlay();
    void WriteRotationStatus(char* buffer, std::int32_t size, int* handled);

    float m_DragRotation[16];
    float m_Orientation[16];
    float m_fDragAngle = 0.0f;
    float m_fAccumulatedAngle = 0.0f;
};

class CAddParrot : public CParrotRotatingTool
{
public:
    explicit CAddParrot(const char* parrotName, ParrotLevelAccess access = ParrotLevelAccess::Core());
    // Lets go of the parrot model.
    ~CAddParrot() override;

    // Above the cursor and a little back, where the parrot stands on its foot.
    static constexpr VTriple kParrotOffset{0.0f, 4.3f, -2.0f};

    void Render() override;
    void RenderOverlay() override;
    void Editor_OnUpdateStatusBar(char* buffer, std::int32_t size, int* handled) override;
    void OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;

private:
    std::string m_ParrotName;
    ParrotLevelAccess m_Access;
    CZelVModel* m_pParrotModel = nullptr; // one reference
};

class CAddParrotPerch : public CParrotRotatingTool
{
public:
    CAddParrotPerch();
    // Destroys the preview perch.
    ~CAddParrotPerch() override;

    void Render() override;
    void OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;

private:
    CTxWorldObject* m_pPreview = nullptr; // one reference
};

class CAddParrotHop : public CTxButton
{
public:
    CAddParrotHop();
    // Destroys the preview box.
    ~CAddParrotHop() override;

    void Render() override;
    void OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;

    // A hop's shape and its "RelatedCamera" property (empty, shown as "Related Camera").
    static void PrepareHop(CTxTriggerBox* hop);

private:
    CTxTriggerBox* m_pPreview = nullptr; // one reference
};

} // namespace stockbars
