// An environment mirror: the cube-map reflection a subdivision may carry. The driver renders it;
// the base only remembers which cube face is due for redrawing.
#pragma once

#include "zelObject.h"

class CZelVContext;

class ZEL_API CZelVEnvMirror : public CZelObject
{
public:
    // No face scheduled (-1).
    CZelVEnvMirror() = default;
    ~CZelVEnvMirror() override = default;

    // Redraws the faces that are due, the scheduled one among them, then clears the schedule;
    // 1 on success.
    virtual int Update(CZelVContext* context) = 0;
    // Creates the device resources; 1 on success.
    virtual int Initialize() = 0;

    // A cube face 0 to 5, or -1 for none.
    void SetScheduledUpdateTarget(int face) { m_nScheduledTarget = face; }
    int GetScheduledUpdateTarget() const { return m_nScheduledTarget; }

protected:
    int m_nScheduledTarget = -1;
};
