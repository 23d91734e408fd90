// The document's change notices: those waiting are handled as one, and each handled notice
// updates the sheets its flags name, then the views.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CDocChangeDispatcher.h"

using namespace editor;

namespace
{
// Feeds change notices to the dispatcher and checks the exact sequence of sheet and view updates
// that follows. Post leaves a notice waiting until Drain merges all that wait into one, while
// Notify handles its notice at once unless another is being handled. The sheets and the view
// callback write to the same list, so their order relative to each other is tested too. The two
// object pointers are only labels: they are compared by address and must never be dereferenced.
CTxWorldObject* const kA = reinterpret_cast<CTxWorldObject*>(0xA0);
CTxWorldObject* const kB = reinterpret_cast<CTxWorldObject*>(0xB0);

class RecordingSheets : public IEditorSidebarSheets
{
public:
    bool HasSheets() override { return present; }
    void UpdateAllSheets() override { calls.push_back("all"); }
    void UpdateOutlineMarks() override { calls.push_back("marks"); }
    void UpdateProperties() override
    {
        calls.push_back("properties");
        if (onProperties)
        {
            // The hook is moved out and cleared before it runs, so a further UpdateProperties call
            // cannot run it again.
            auto hook = std::move(onProperties);
            onProperties = nullptr;
            hook();
        }
    }
    void UpdateTransform() override { calls.push_back("transform"); }
    void AddOutlineRow(CTxWorldObject* object) override { calls.push_back(object == kA ? "add A" : "add B"); }
    void RemoveOutlineRow(CTxWorldObject* object) override { calls.push_back(object == kA ? "remove A" : "remove B"); }
    void RedrawSidebar() override { calls.push_back("redraw"); }

    bool present = true;
    std::vector<std::string> calls;
    std::function<void()> onProperties;
};

class DocChanges : public ::testing::Test
{
protected:
    RecordingSheets m_sheets;
    // Declared after m_sheets, whose address it holds, so it is also destroyed first.
    CDocChangeDispatcher m_dispatcher{&m_sheets, [this] { m_sheets.calls.push_back("views"); }};
};
} // namespace

TEST_F(DocChanges, ThreeWaitingNoticesAreHandledOnceAsNineWithAThenB)
{
    m_dispatcher.Post({kDocChangedProperties, {}});
    m_dispatcher.Post({kDocChangedAdded, {kA}});
    m_dispatcher.Post({kDocChangedAdded, {kB}});
    // The three merge into one notice with flags 1 | 8 = 9 and the objects A and B. All sheets are
    // updated instead of single rows, and the views refresh once, not three times.
    m_dispatcher.Drain();
    EXPECT_EQ((std::vector<std::string>{"properties", "all", "views"}), m_sheets.calls);
}

TEST_F(DocChanges, AddedAndDeletedObjectsChangeTheirRowsAndSelectionOnlyTheMarks)
{
    m_dispatcher.Notify({kDocChangedAdded, {kA, kB}});
    m_dispatcher.Notify({kDocChangedDeleted, {kB}});
    m_dispatcher.Notify({kDocChangedSelection, {}});
    // An added notice without objects names no row to insert, so it falls back to updating every
    // sheet.
    m_dispatcher.Notify({kDocChangedAdded, {}});
    EXPECT_EQ((std::vector<std::string>{"add A", "add B", "redraw", "views", "remove B", "redraw", "views", "marks",
                                        "properties", "transform", "views", "all", "views"}),
              m_sheets.calls);
}

TEST_F(DocChanges, NoticesRaisedWhileOneIsHandledWaitAndComeAsOne)
{
    // The hook runs inside UpdateProperties, while the outer notice is still being handled, so
    // both notices have to wait.
    m_sheets.onProperties = [this] {
        m_dispatcher.Notify({kDocChangedAdded, {kA}});
        m_dispatcher.Notify({kDocChangedDeleted, {kB}});
        EXPECT_EQ(1u, std::count(m_sheets.calls.begin(), m_sheets.calls.end(), "properties")) << "nothing handled yet";
    };
    m_dispatcher.Notify({kDocChangedProperties, {}});
    EXPECT_EQ((std::vector<std::string>{"properties", "all", "views", "all", "views"}), m_sheets.calls)
        << "8 | 16 with objects updates every sheet";
}

TEST_F(DocChanges, WithoutSheetsOnlyTheViewsAreRefreshed)
{
    m_sheets.present = false;
    m_dispatcher.Notify({kDocChangedTransform, {kA}});
    EXPECT_EQ((std::vector<std::string>{"views"}), m_sheets.calls);
}
