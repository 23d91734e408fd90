// What the tests of the tools that make world objects share: an editor module that keeps what the
// tools add (with the creator's reference, released with it), looks straight down from 100 units
// above the viewport's point (x and -y scaled by 100 onto the ground), and answers a scripted
// object and face under the cursor.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "TxTriggerBox.h"
#include "TxWorldObject.h"
#include "recording_editor.h"

namespace stockbars_test
{

constexpr float kViewScale = 100.0f;
constexpr float kEyeHeight = 100.0f;

class AddingEditor : public ToolEditor
{
public:
    ~AddingEditor() { ReleaseObjects(); }
    void ReleaseObjects()
    {
        for (CTxWorldObject* object : added)
            object->Release();
        added.clear();
    }
    void AddWorldObject(CTxWorldObject* object, ETXPhysicsBodyType bodyType, const char* name) override
    {
        calls.push_back(std::string("object ") + name);
        object->AddRef(); // held as a level holds what it takes
        added.push_back(object);
    }
    CTxTriggerBox* AddTrigger() override
    {
        calls.push_back("trigger");
        auto* trigger = new CTxTriggerBox();
        added.push_back(trigger);
        return trigger;
    }
    int GetHelperPlane(float* a, float* b, float* c, float* d) override
    {
        *a = 0.0f;
        *b = 1.0f;
        *c = 0.0f;
        *d = 0.0f;
        return 0;
    }
    VTriple GetEyeByViewportPos(const VDouble& p) override
    {
        return VTriple{p.x * kViewScale, kEyeHeight, -p.y * kViewScale};
    }
    VTriple GetDirectionByViewportPos(const VDouble& p) override { return direction; }
    VDouble GetCursorViewportPos() override { return cursor; }
    CTxWorldObject* FindClosestObject(float x, float y, float* hit, std::uint32_t flags) override
    {
        calls.push_back("pick " + std::to_string(flags));
        if (under != nullptr && hit != nullptr)
            std::copy(face, face + 9, hit);
        return under;
    }
    // The ground point under a viewport position.
    static VTriple Ground(VDouble p) { return VTriple{p.x * kViewScale, 0.0f, -p.y * kViewScale}; }

    std::vector<CTxWorldObject*> added;
    VTriple direction{0.0f, -1.0f, 0.0f};
    VDouble cursor{0.0f, 0.0f};
    CTxWorldObject* under = nullptr;
    float face[9] = {};
};

class ObjectToolTest : public ToolTest
{
protected:
    ObjectToolTest() { watched = &adding.calls; }
    void TearDown() override
    {
        adding.ReleaseObjects();
        ToolTest::TearDown();
    }
    int PickTool(CTxButton& tool)
    {
        tool.SetEditorModule(&adding);
        const int kept = tool.Editor_OnSelectedFromToolbar();
        if (kept)
            adding.current = &tool;
        return kept;
    }
    // The editor's order: the cursor, the world point under it, then the event.
    void MoveTo(CTxButton& tool, VDouble p)
    {
        adding.cursor = p;
        VTriple world = AddingEditor::Ground(p);
        tool.Editor_SetWorldPosition(world);
        tool.OnCursorOn(p, &world);
    }
    void Down(CTxButton& tool, VDouble p, ETXCmd button = TXCMD_LEFT)
    {
        adding.cursor = p;
        VTriple world = AddingEditor::Ground(p);
        tool.Editor_SetWorldPosition(world);
        tool.OnBtnDown(button, p, &world);
    }
    void Up(CTxButton& tool, VDouble p, ETXCmd button = TXCMD_LEFT)
    {
        adding.cursor = p;
        VTriple world = AddingEditor::Ground(p);
        tool.Editor_SetWorldPosition(world);
        tool.OnBtnUp(button, p, &world);
    }
    static bool Finite(const float* m)
    {
        for (int i = 0; i < 16; ++i)
            if (!std::isfinite(m[i]))
                return false;
        return true;
    }

    AddingEditor adding;
};

} // namespace stockbars_test
