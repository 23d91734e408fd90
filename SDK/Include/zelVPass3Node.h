// A pass node of the blended pass: drawn after the opaque pass, without writing depth, and
// without reflection-only frames or frustum tests.
#pragma once

#include "zelVPass1Node.h"

class ZEL_API CZelVPass3Node : public CZelVPass1Node
{
public:
    explicit CZelVPass3Node(CZelVContext* context);

    // Turns the state's depth mode 0 into 2 and 1 into 3 (the state node itself changes), then
    // draws the queued lists and the view frames.
    void Render(CZelVStateNode* state) override;
};
