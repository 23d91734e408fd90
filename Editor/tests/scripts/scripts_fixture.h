// A level with two scripted objects for the script editing tests: the document fixture (core over
// the headless video driver, scripted answers), a box "Lift" and a box "Gate" beside two
// dominoes, each box with the scripts given, and the edit context over the document.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "TxScript.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "document_fixture.h"
#include "edit/EditOperations.h"
#include "lua_pane_fixture.h"

namespace editortest
{

using ScriptList = std::vector<std::pair<std::string, std::string>>; // name, text

// The holder's scripts as (name, text) pairs.
template <class Holder>
ScriptList ScriptsOf(Holder& holder)
{
    ScriptList scripts;
    for (std::int32_t i = 0; i < holder.GetLuaScriptCount(); ++i)
    {
        CTxLuaScript* script = holder.GetLuaScript(i);
        const CZelString content = script->GetContent();
        scripts.emplace_back(script->GetName() ? script->GetName() : "",
                             content.GetString() ? content.GetString() : "");
    }
    return scripts;
}

template <class Holder>
void GiveScripts(Holder& holder, const ScriptList& scripts)
{
    holder.ClearLuaScripts();
    for (const auto& [name, text] : scripts)
        holder.AddLuaScript(name.c_str())->SetContent(CZelString(text.c_str()));
}

class ScriptLevelTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        NewLevelWithDominoes(2);
        lift = AddBox("Lift");
        gate = AddBox("Gate");
        context.doc = doc.get();
        context.set = doc->GetLevel();
    }

    CTxWorldObject* AddBox(const char* name)
    {
        auto* box = new CTxWorldObject();
        box->SetName(name);
        doc->GetLevel()->AddWorldObject(box, 0);
        box->Release();
        return box;
    }

    // A new group of the level, named.
    CTxWorldObjectGroup* AddGroup(const char* name)
    {
        CTxBasicDominoSet* level = doc->GetLevel();
        CTxWorldObjectGroup* group = level->GetGroup(level->GetNewGroupID(1));
        if (group != nullptr)
            group->SetName(name);
        return group;
    }

    CTxWorldObject* lift = nullptr;
    CTxWorldObject* gate = nullptr;
    editor::EditContext context;
    CMemoryPaneView view;
    editor::CLuaEditPane pane{view};
    CQueuedWizard wizard;
};

} // namespace editortest
