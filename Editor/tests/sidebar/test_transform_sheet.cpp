// The transform sheet over a small level: the fields of one non-domino object, empty and
// disabled otherwise, each field change one undoable step, World and Texture reloading only.
#include "CTransformSheetModel.h"
#include "EditorShared.h"
#include "sidebar_fixture.h"

using namespace editor;
using namespace editortest;

namespace
{
class FakeTransformHost : public ITransformSheetHost
{
public:
    SelectionContext GetSelectionContext() override { return selection; }
    EditContext GetEditContext() override { return context; }
    void PivotOnFocusAndRefresh() override { ++pivots; }

    SelectionContext selection;
    EditContext context;
    int pivots = 0;
};

class TransformSheetTest : public SidebarTest
{
protected:
    void SetUp() override
    {
        SidebarTest::SetUp();
        host.selection = selection;
        host.context = context;
        shape = AddShape("Crate");
    }
    void Focus(const std::vector<CTxWorldObject*>& objects)
    {
        UnselectAll(context);
        for (CTxWorldObject* object : objects)
            SelectObject(context, object, true);
        StoreFocusObject(objects.empty() ? nullptr : objects.front());
        Refresh();
    }
    void Refresh()
    {
        sheet.Refresh([this](const CTransformSheetModel::Fields& f) { fields = f; });
    }

    FakeTransformHost host;
    CTransformSheetModel sheet{host};
    CTransformSheetModel::Fields fields;
    CTxWorldObject* shape = nullptr;
};
} // namespace

TEST_F(TransformSheetTest, OnlyOneNonDominoObjectFillsTheFields)
{
    CTxWorldObject* other = AddShape("Other");
    CTxWorldObject* domino = Level()->GetDomino(1);
    const struct
    {
        std::vector<CTxWorldObject*> selected;
        bool enabled;
    } cases[] = {
        {{shape}, true},
        {{shape, other}, false},
        {{domino}, false},
        {{}, false},
    };
    for (const auto& c : cases)
    {
        Focus(c.selected);
        EXPECT_EQ(c.enabled, fields.enabled) << c.selected.size();
        EXPECT_EQ(c.enabled ? "1.0" : "", fields.texts[6]) << c.selected.size();
    }
    // A group selected as a unit stands for the group.
    ASSERT_NE(nullptr, Group({shape, other}, "Pair"));
    Focus({shape});
    EXPECT_FALSE(fields.enabled);
}

TEST_F(TransformSheetTest, EachFieldChangeIsOneStepAndSwitchingOnlyReloads)
{
    Focus({shape});
    ASSERT_TRUE(fields.enabled);
    std::array<std::string, 9> typed = fields.texts;
    typed[0] = "1";
    sheet.OnFieldChanged(typed);
    typed[0] = "12";
    sheet.OnFieldChanged(typed);
    EXPECT_FLOAT_EQ(12.0f, shape->GetMatrix()[12]);
    EXPECT_EQ("Transform", doc->GetUndoName());
    EXPECT_EQ(2, host.pivots);
    doc->Undo();
    EXPECT_FLOAT_EQ(1.0f, shape->GetMatrix()[12]);
    EXPECT_EQ("Transform", doc->GetUndoName()); // the first keystroke is its own step

    doc->ClearUndoRedo();
    sheet.SetWorld(false, [this](const CTransformSheetModel::Fields& f) { fields = f; });
    sheet.SetWorld(true, [this](const CTransformSheetModel::Fields& f) { fields = f; });
    EXPECT_EQ("", doc->GetUndoName());
    EXPECT_EQ("1.0", fields.texts[0]);

    // A turn of 90 degrees about Y reads back with the whole turn in Z.
    typed = fields.texts;
    typed[4] = "90";
    sheet.OnFieldChanged(typed);
    Refresh();
    EXPECT_EQ("90.0", fields.texts[4]);
    EXPECT_EQ("0.0", fields.texts[3]);

    // Text that is no number reads 0 and is applied all the same.
    typed = fields.texts;
    typed[1] = "abc";
    sheet.OnFieldChanged(typed);
    EXPECT_FLOAT_EQ(0.0f, shape->GetMatrix()[13]);

    // A texture change records its own step.
    sheet.SetWorld(false, [this](const CTransformSheetModel::Fields& f) { fields = f; });
    typed = fields.texts;
    typed[6] = "2";
    sheet.OnFieldChanged(typed);
    EXPECT_EQ("Texture Transform", doc->GetUndoName());
}
