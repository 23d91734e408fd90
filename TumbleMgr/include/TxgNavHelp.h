// The navigation help ("NavHelp"), the journal screen: the unlock items the player has earned as
// previews under "Available Items", the selected one in a large tool tip, and the opening screen's
// level in the lower left with every group carrying a "JournalName" glowing. The screen that opens
// it passes itself as the data pointer of the switch and is parked; Esc brings it back. Main
// thread only.
#pragma once

#include "TxgBase.h"
#include "TxoToyBox.h"
#include "zelArray.h"

class CTxWorldObjectGroup;
class CTxoStaticWnd;
class CTxoToolTipWnd;
class CZelVLight;
class CZelVModel;

class TX_API CTxgNavHelp : public CTxgBase
{
public:
    // A cell under the cursor grows on every side by (kHoverRange - distance) x kHoverGrowth.
    static constexpr float kHoverRange = 0.1f;
    static constexpr float kHoverGrowth = 0.4f;

    CTxgNavHelp();
    ~CTxgNavHelp() override;

    void Init(CZelGameInitParam* param) override;
    void Destroy() override;
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    void Action(CZelGameFrameParam* frame) override;
    void Render() override;
    void OnMouseBtnDown(EZelMouseButton button, int x, int y) override;
    void OnCharDown(unsigned char c, EZelKeyboardState state) override;

    // The node's preview, its group list of the opening level, the tool tip's subjects.
    void Select(CTxoToyBoxNode* node);
    // The cell (top left, bottom right) grown for a cursor at distance from its centre: 1 when it
    // grew (distance under kHoverRange).
    static int GrowHoveredCell(VDouble& topLeft, VDouble& bottomRight, float distance);

    CTxgBase* GetOpener() const { return m_pOpener; }
    CTxoToyBoxPane* GetItemPane() { return &m_Pane; }
    CTxoToyBoxNode* GetSelectedNode() const { return m_pSelected; }
    CTxoToyBoxNode* GetNodeUnderCursor() const { return m_pUnderCursor; }
    const T_ZELArray<CTxWorldObjectGroup*>& GetJournalGroups() const { return m_JournalGroups; }
    CTxoToolTipWnd* GetToolTipWnd() const { return m_pToolTip; }
    CZelVLight* GetLight() const { return m_pLight; }

private:
    void RenderBackground();
    void RenderItems();
    void RenderLevelView();

    CTxgBase* m_pOpener = nullptr;
    CZelVLight* m_pLight = nullptr;
    CZelVModel* m_pBackground = nullptr;
    CTxoToyBoxPane m_Pane;
    T_ZELArray<CTxWorldObjectGroup*> m_JournalGroups;
    CTxoToyBoxNode* m_pUnderCursor = nullptr;
    CTxoToyBoxNode* m_pSelected = nullptr;
    CTxoToolTipWnd* m_pToolTip = nullptr;
    CTxoStaticWnd* m_pCaption = nullptr;
};
