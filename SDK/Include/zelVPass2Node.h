// The shadow pass's node: the partitions that receive stencil shadows and those that cast
// them. The driver pairs them through the partitions' own shadow lists.
#pragma once

#include "zelArray.h"
#include "zelTypes.h"
#include "zelVPassFrame.h"

class CZelVContext;

class ZEL_API CZelVPass2Node
{
public:
    explicit CZelVPass2Node(CZelVContext* context);
    CZelVPass2Node(const CZelVPass2Node&) = delete;
    CZelVPass2Node& operator=(const CZelVPass2Node&) = delete;

    // Each appends a frame with the context's current model-view and projection matrices and
    // the mesh type chosen as for the opaque pass.
    void AddShadowReceiver(CZelVVtx3List_Partition* partition);
    void AddShadowCaster(CZelVVtx3List_Partition* partition);
    // Both counts to 0, storage kept.
    void Clear();

    const T_ZELArray<_ZelVPass2Frame>& GetShadowReceivers() const { return m_Receivers; }
    const T_ZELArray<_ZelVPass2Frame>& GetShadowCasters() const { return m_Casters; }
    CZelVContext* GetContext() const { return m_pContext; }

private:
    void Append(T_ZELArray<_ZelVPass2Frame>& frames, CZelVVtx3List_Partition* partition);

    T_ZELArray<_ZelVPass2Frame> m_Receivers;
    T_ZELArray<_ZelVPass2Frame> m_Casters;
    CZelVContext* m_pContext;
};
