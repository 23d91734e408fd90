// The shape tools of the "Shapes" toolbar (box, box with smooth edges, incline, sphere, cylinder)
// and the "Widgets" toolbar's action trigger: each drags a solid out in the main view. The box
// family picks a base rectangle (its sides always run along two world axes), then a height; the
// sphere and cylinder take a centre, then a radius (and the cylinder a length). The tools stay
// selected after creating a shape; a right press or release cancels the drag.
//
// A rectangle or box with a side (or height) of about zero is refused: its frame would need a
// zero vector normalised, which would store NaN in the level. Interface thread only (see
// StockToolBase.h).
#pragma once

#include <cstdint>

#include "StockToolBase.h"

class CTxCylinder;
class CTxSphere;
class CTxWorldObject;

namespace stockbars
{

// The editor's cursor of the shape tools.
constexpr ETXEditorCursorType kShapeCursor = 2;
// FindClosestObject flags of the rectangle tools and of the cylinder's face pick.
constexpr std::uint32_t kRectanglePickFlags = 51;
constexpr std::uint32_t kCylinderPickFlags = 2;
// The rounding radius of a new box with smooth edges.
constexpr float kChamferFilet = 2.0f;
// The shortest cylinder the tool makes.
constexpr float kMinCylinderLength = 0.1f;
// Sides of the cylinder and steps of the sphere the tools make.
constexpr std::uint32_t kRoundShapeSides = 16;

// The rectangle's axes on the plane: (0,1,0)/(0,0,1) when the normal is mostly x (strictly),
// (1,0,0)/(0,0,1) when mostly y (strictly), else (1,0,0)/(0,1,0).
void ChoosePlaneAxes(const Plane4& plane, VTriple& u, VTriple& v);
// The ray's parameter at the plane, -1 when parallel. For t >= 0 point becomes origin + t x
// direction, each coordinate snapped by the editor (when there is one); otherwise point is left.
float IntersectRayPlane(const Plane4& plane, const VTriple& origin, const VTriple& direction, VTriple& point,
                        CTxEditorModule* snapper);
VTriple VecCross(const VTriple& a, const VTriple& b);
// The axis-parallel sides of the rectangle from c0 to c1: (c1 - c0) times u and v per component.
void RectangleSides(const VTriple& c0, const VTriple& c1, const VTriple& u, const VTriple& v, VTriple& sideU,
                    VTriple& sideV);
// The plane of a hit record's face (its first nine floats are the three corners).
Plane4 PlaneOfHitFace(const float hit[9]);

// The floor rectangle, which the box family extends (no toolbar carries the floor tool itself).
class CPrimAddPlane : public CAddPrimitive
{
public:
    CPrimAddPlane();

    void Render() override;
    ETxCmdResult OnCursorOn(const VDouble& position, VTriple* worldPoint) override;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    void OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;

    // Added after the core button's slots: creates the class's object from the drag.
    virtual void CreateObject();

    int GetPhase() const { return m_nPhase; }
    VTriple GetFirstCorner() const { return m_FirstCorner; }
    VTriple GetAxisU() const { return m_U; }
    VTriple GetAxisV() const { return m_V; }

protected:
    // The left press of phase 0: the base plane and first corner under the press.
    void PickFirstCorner(const VDouble& position);
    // Whether the tool swaps u and v on a hit face that faces against u x v.
    virtual bool SwapsAxesOnFace() const { return true; }
    // The ray of the viewport position onto the base plane; false (corner left) when parallel.
    bool RayOntoBase(const VDouble& position, VTriple& corner);
    void DrawLabel(const VTriple& a, const VTriple& b);

    int m_nPhase = 0;
    VTriple m_FirstCorner{0.0f, 0.0f, 0.0f};
    VTriple m_SecondCorner{0.0f, 0.0f, 0.0f};
    Plane4 m_BasePlane{0.0f, 1.0f, 0.0f, 0.0f};
    VTriple m_U{1.0f, 0.0f, 0.0f};
    VTriple m_V{0.0f, 0.0f, 1.0f};
    VDouble m_PressAt{0.0f, 0.0f};
    float m_Template[16];
};

// The box, and the base of the trigger: a rectangle, then a height.
class CPrimAddBox : public CPrimAddPlane
{
public:
    CPrimAddBox();

    void Render() override;
    ETxCmdResult OnCursorOn(const VDouble& position, VTriple* worldPoint) override;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    void OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    void CreateObject() override;

    // Added after CreateObject: the ten outline corners (base loop of five, top loop of five).
    virtual void BuildPreviewCorners(VTriple corners[10]);
    // Sizes and places the object from the drag; false (object untouched) for a null object or a
    // side or height of about zero.
    virtual bool ApplyDimensions(CTxWorldObject* object);

    int GetBoxPhase() const { return m_nBoxPhase; }
    VTriple GetSecondCorner() const { return m_SecondCorner; }
    // The height of the drag so far, snapped (negative below the base).
    float CurrentHeight();

protected:
    bool SwapsAxesOnFace() const override { return false; }
    // The sides, the outward normal and the height as ApplyDimensions uses them; false when a
    // side or the height is about zero.
    bool ComputeFrame(VTriple& sideU, VTriple& sideV, VTriple& normal, VTriple& up, float& height);
    void ResetDrag();

    int m_nBoxPhase = 0;
    float m_fHeightStart = 0.0f;
    float m_fHeightNow = 0.0f;
};

class CPrimAddChamferBox : public CPrimAddBox
{
public:
    CPrimAddChamferBox();
    void CreateObject() override;

protected:
    bool SwapsAxesOnFace() const override { return true; }
};

class CPrimAddIncline : public CPrimAddBox
{
public:
    CPrimAddIncline();
    void CreateObject() override;

protected:
    bool SwapsAxesOnFace() const override { return true; }
};

// An action trigger box sized like a box (no material).
class CAddTrigger : public CPrimAddBox
{
public:
    CAddTrigger();
    void CreateObject() override;
};

class CPrimAddCylinder : public CAddPrimitive
{
public:
    CPrimAddCylinder();
    ~CPrimAddCylinder() override;

    void Render() override;
    ETxCmdResult OnCursorOn(const VDouble& position, VTriple* worldPoint) override;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    void OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;

    // Added after the core button's slots.
    virtual float ComputeRadius();
    virtual float ComputeLength();
    virtual void CreateObject();

    int GetPhase() const { return m_nPhase; }
    VTriple GetUp() const { return m_Up; }

private:
    float EyeDistance();

    int m_nPhase = 0;
    VDouble m_PressAt{0.0f, 0.0f};
    VDouble m_Current{0.0f, 0.0f};
    VTriple m_Base{0.0f, 0.0f, 0.0f};
    VTriple m_Up{0.0f, 1.0f, 0.0f};
    float m_fKeptRadius = 0.0f;
    float m_fHeightStart = 0.0f;
    CTxCylinder* m_pPreview = nullptr; // owned
};

class CPrimAddSphere : public CAddPrimitive
{
public:
    CPrimAddSphere();
    ~CPrimAddSphere() override;

    void Render() override;
    ETxCmdResult OnCursorOn(const VDouble& position, VTriple* worldPoint) override;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    void OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;

    // Added after the core button's slots.
    virtual float ComputeRadius();
    virtual void CreateObject();

    int GetPhase() const { return m_nPhase; }

private:
    int m_nPhase = 0;
    VDouble m_PressAt{0.0f, 0.0f};
    VDouble m_Current{0.0f, 0.0f};
    VTriple m_Centre{0.0f, 0.0f, 0.0f};
    CTxSphere* m_pPreview = nullptr; // owned
};

} // namespace stockbars
