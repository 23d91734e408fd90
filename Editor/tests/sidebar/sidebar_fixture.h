// What the sidebar tests share: a new level with a few dominoes, and helpers that add shapes,
// group the selection and read the tree back as text.
#pragma once

#include <string>
#include <vector>

#include "CTxTreeModel.h"
#include "EditorShared.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "document_fixture.h"
#include "edit/EditOperations.h"

namespace editortest
{

class SidebarTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        NewLevelWithDominoes(2);
        context.doc = doc.get();
        context.set = doc->GetLevel();
        context.state = &state;
        selection.editorMode = editor::kModeDominoSet;
        selection.documentSet = doc->GetLevel();
    }
    void TearDown() override
    {
        // Selecting stores the focus object, which outlives the level otherwise.
        editor::StoreFocusObject(nullptr);
        DocumentTest::TearDown();
    }

    CTxBasicDominoSet* Level() { return doc->GetLevel(); }
    CTxWorldObject* AddShape(const char* name)
    {
        auto* shape = new CTxWorldObject();
        shape->SetName(name);
        Level()->AddWorldObject(shape, 0);
        shape->Release();
        return shape;
    }
    // A group of exactly these objects, named; the selection is emptied afterwards.
    CTxWorldObjectGroup* Group(const std::vector<CTxWorldObject*>& objects, const char* name)
    {
        editor::UnselectAll(context);
        for (CTxWorldObject* object : objects)
            editor::SelectObject(context, object, true);
        CTxWorldObjectGroup* group = editor::GroupSelectedObjects(context);
        if (group != nullptr)
            group->SetName(name);
        editor::UnselectAll(context);
        return group;
    }

    // Every shown and hidden item below the item, one line each: indentation by depth, then the
    // text of the column.
    static void Dump(const editor::CTxTreeItem& item, int column, int depth, std::string& out)
    {
        for (const auto& child : item.GetChildren())
        {
            out += std::string(static_cast<std::size_t>(depth) * 2, '.') + child->GetText(column) + "\n";
            Dump(*child, column, depth + 1, out);
        }
    }
    static std::string Dump(editor::CTxTreeModel& tree, int column)
    {
        std::string out;
        Dump(*tree.GetRootItem(), column, 0, out);
        return out;
    }

    editor::CEditorEditState state;
    editor::EditContext context;
    editor::SelectionContext selection;
};

} // namespace editortest
