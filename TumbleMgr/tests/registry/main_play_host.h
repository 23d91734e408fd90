// The tests' play screen: it answers what the core asks of "MainPlay" and records each call.
#pragma once

#include <string>
#include <vector>

#include "TxgMainPlay.h"

// Turns each overridden call into one string at the end of the public calls list, so a test can
// compare which callbacks came and in what order. An argument that is kept follows the method's
// name after a colon; the others are dropped. The queries give fixed answers: a null interface, 0
// for the stress test and 1 for a console message. No lock guards the list, so a test must not
// read it while another thread may still call in.
class RecordingMainPlay : public CTxgMainPlay
{
public:
    RecordingMainPlay() : CTxgMainPlay("MainPlay") {}

    void DismissObjectUIAnimations(CTxWorldObject*) override { calls.push_back("DismissObjectUIAnimations"); }
    void* GetUI() override
    {
        calls.push_back("GetUI");
        return nullptr;
    }
    void HideToolTip() override { calls.push_back("HideToolTip"); }
    int IsStressTest() override
    {
        calls.push_back("IsStressTest");
        return 0;
    }
    void OnGameEnded(int result) override { calls.push_back("OnGameEnded:" + std::to_string(result)); }
    void PopUpTextBubble(ZELDWORD, int, float, const char* text, const VRectangle&, float) override
    {
        calls.push_back(std::string("PopUpTextBubble:") + (text != nullptr ? text : ""));
    }
    void DismissVisibleTextBubble() override { calls.push_back("DismissVisibleTextBubble"); }
    void AddObjectUIAnimation(ZELDWORD, int, CTxWorldObject*, const float*) override
    {
        calls.push_back("AddObjectUIAnimation");
    }
    void AddGroupUIAnimation(ZELDWORD, int, CTxWorldObjectGroup*, const float*) override
    {
        calls.push_back("AddGroupUIAnimation");
    }
    void DismissUIAnimation(ZELDWORD) override { calls.push_back("DismissUIAnimation"); }
    void JumpToCheckpoint(CTxWorldObject*, float) override { calls.push_back("JumpToCheckpoint"); }
    int OnConsoleRecv(CZelEngine*, CZelConsole*, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                      EZelConMsgPriority priority, void*) override
    {
        std::string text;
        // Null data gives an empty text, and a wide unit keeps just its low byte, which is enough
        // for ASCII.
        for (const zelwchar* unit = static_cast<const zelwchar*>(data); unit != nullptr && *unit != 0; ++unit)
            text.push_back(static_cast<char>(*unit));
        // The three numbers run together: "hi" with 1, 2 and 0 becomes "console:hi:120".
        calls.push_back("console:" + text + ":" + std::to_string(format) + std::to_string(type) +
                        std::to_string(priority));
        return 1;
    }
    void PostPayloadGameCmd(long command, void*) override
    {
        calls.push_back("PostPayloadGameCmd:" + std::to_string(command));
    }

    std::vector<std::string> calls;
};
