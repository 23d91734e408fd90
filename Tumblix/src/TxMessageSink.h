// Where the game program's messages to the user go. The program has no dialog toolkit: its sink
// writes to standard error (the host also logs every message). Tests capture the messages.
#pragma once

#include "zelString.h"

class ITxMessageSink
{
public:
    virtual ~ITxMessageSink() = default;
    virtual void Show(const CZelString& text) = 0;
};

// Writes "Tumblix: <text>" and a line break to standard error.
class CTxStderrMessageSink : public ITxMessageSink
{
public:
    void Show(const CZelString& text) override;
};
