// The "Widgets" toolbar's one-click tools: a gear (which seats itself on a gear socket under the
// cursor), a gear socket (which seats itself on a gear), a laser, a particle emitter and a light.
// Each shows its object under the cursor and places one with a left click; the gear, socket,
// laser and emitter then let go of the tool (the light lets go on its press). Preview objects are
// made on the first selection and destroyed with the tool. Interface thread only (see
// StockToolBase.h).
#pragma once

#include "StockToolBase.h"

class CTxGear;
class CTxGearSocket;
class CTxLaser;
class CZelVMaterial;
class CZelVModel;
struct TxResourceTable;

namespace stockbars
{

// The resource number of the light-bulb model in the plug-in's table.
constexpr std::uint32_t kBulbModelId = 218;
// The preview gear's shape: an upright wheel of 12 teeth.
constexpr float kGearHoleRadius = 1.5f;
constexpr float kGearInnerRadius = 8.0f;
constexpr float kGearOuterRadius = 10.0f;
constexpr std::int32_t kGearToothCount = 12;
constexpr float kGearToothArc = 0.17453294f;
constexpr float kGearWidth = 2.0f;

// Whether the object was made by the script constructor "CreateTxGear": its
// "ScriptConstructorParam" is a binary value of exactly those 12 bytes.
bool IsMadeAsGear(CTxWorldObject* object);

class CAddGear : public CAddPrimitive
{
public:
    CAddGear();
    ~CAddGear() override;

    void Render() override;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    void OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;

    // Added after the core button's slots, in this order.
    // On a socket under the cursor: centred on it along its up direction; elsewhere resting on the
    // surface (half the gear's width above the cursor along the surface's normal).
    virtual void GetPlacementMatrix(float out[16]);
    virtual int ReservedSlot1() { return 0; }
    virtual int ReservedSlot2() { return 0; }
    virtual CTxGear* CreateGear();

    CTxGear* GetPreview() const { return m_pPreview; }

private:
    CTxGear* m_pPreview = nullptr; // owned
};

class CAddGearSocket : public CAddPrimitive
{
public:
    CAddGearSocket();
    ~CAddGearSocket() override;

    void Render() override;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    void OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;

    // On a gear under the cursor: its centre along its up direction; elsewhere on the surface at
    // the cursor.
    void GetPlacementMatrix(float out[16]);

private:
    CTxGearSocket* m_pPreview = nullptr; // owned, with its own model
};

class CAddLaser : public CTxButton
{
public:
    CAddLaser();
    ~CAddLaser() override;

    void Render() override;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    void OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;

    // Standing on the surface under the cursor, at the cursor.
    void GetPlacementMatrix(float out[16]);

private:
    CTxLaser* m_pPreview = nullptr; // owned; "Active" false so it never fires
};

class CAddParticleEmitter : public CTxButton
{
public:
    CAddParticleEmitter();

    void Render() override;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    void OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;

private:
    CZelVMaterial* m_pMaterial = nullptr; // the core's, not referenced
};

class CAddPointLight : public CTxButton
{
public:
    // The bulb comes from the table (the plug-in's own when null).
    explicit CAddPointLight(const TxResourceTable* resources = nullptr);
    ~CAddPointLight() override;

    void Render() override;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;

    bool HasBulb() const { return m_pBulb != nullptr; }

private:
    const TxResourceTable* m_pResources;
    void* m_pBulb = nullptr; // a video model, freed with the tool
};

} // namespace stockbars
