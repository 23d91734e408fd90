// The thumbnail window's one selection through clicks, header toggles and rebuilds, the parent's
// notices in order, the drag a press starts, and the drop answers over categories and the space
// between them; then the drag payload: only a live thumbnail of an accepted kind from this run
// resolves, and a drop with anything else does nothing.
#include "CTxMachineThumbRenderWnd.h"
#include "CTxMaterialThumbRenderWnd.h"
#include "thumbs_fixture.h"

using namespace thumbtest;

namespace
{

class Selection : public ThumbTest
{
protected:
    void SetUp() override
    {
        ThumbTest::SetUp();
        pack = AddTemplateSet("Library");
        AddMaterial(*pack, "Alpha", "Stone", 1);
        AddMaterial(*pack, "Basalt", "Stone", 2);
        AddMaterial(*pack, "Cedar", "Wood", 3);
        Open(EThumbKind::Material, "Stone");
        Open(EThumbKind::Material, "Wood");
        window = std::make_unique<CTxMaterialThumbRenderWnd>(parent, host, true);
        window->SetThumbnailScale(3);
        window->OnSize(300, 600);
        window->Reload();
    }

    void TearDown() override
    {
        window.reset();
        ThumbTest::TearDown();
    }

    CTxRenderThumbnail* Find(const std::string& name) const
    {
        for (const CTxRenderCategory* category : window->GetCategoryList())
            for (const auto& thumbnail : category->GetThumbnails())
                if (thumbnail->GetName() == name)
                    return thumbnail.get();
        return nullptr;
    }

    CTxMachineTemplateSet* pack = nullptr;
    std::unique_ptr<CTxMaterialThumbRenderWnd> window;
};

TEST_F(Selection, FollowsClicksHeadersAndRebuilds)
{
    // A first click selects and starts a drag of the selection.
    parent.Clear();
    CTxRenderThumbnail* alpha = Find("Alpha");
    PointAt(*window, alpha);
    window->OnLeftDown();
    EXPECT_EQ(parent.Sent(), (std::vector<EThumbNotice>{EThumbNotice::SelectionChanged, EThumbNotice::LeftClick}));
    EXPECT_EQ(parent.sent[0].first, nullptr);
    EXPECT_EQ(parent.sent[0].second, alpha);
    ASSERT_EQ(parent.drags.size(), 1u);
    EXPECT_EQ(ResolveThumbDrag(parent.drags[0], kAnyThumbKind), alpha);

    // Empty space to the right of the row keeps the selection.
    parent.Clear();
    window->UpdateHover(295, alpha->rect.top + 5);
    EXPECT_EQ(window->GetHot(), nullptr);
    window->OnLeftDown();
    EXPECT_EQ(parent.Sent(), (std::vector<EThumbNotice>{EThumbNotice::LeftClick}));
    EXPECT_EQ(window->GetSelected(), alpha);

    // The selected thumbnail again: no selection notice, but the click and a drag.
    parent.Clear();
    PointAt(*window, alpha);
    window->OnLeftDown();
    EXPECT_EQ(parent.Sent(), (std::vector<EThumbNotice>{EThumbNotice::LeftClick}));
    EXPECT_EQ(parent.drags.size(), 1u);

    // A rebuild keeps the selection on the item's name, silently.
    parent.Clear();
    window->Reload();
    ASSERT_NE(window->GetSelected(), nullptr);
    EXPECT_EQ(window->GetSelected()->GetName(), "Alpha");
    EXPECT_TRUE(parent.Sent().empty());

    // The item gone: no selection, still no notice.
    pack->RemoveMaterial(window->GetSelected()->GetGUID());
    window->Reload();
    EXPECT_EQ(window->GetSelected(), nullptr);
    EXPECT_TRUE(parent.Sent().empty());

    // A right press on another thumbnail selects it and tells the parent twice.
    CTxRenderThumbnail* basalt = Find("Basalt");
    PointAt(*window, basalt);
    window->OnRightDown();
    EXPECT_EQ(parent.Sent(), (std::vector<EThumbNotice>{EThumbNotice::SelectionChanged, EThumbNotice::RightSelection}));
    EXPECT_EQ(window->GetSelected(), basalt);

    // Closing the selection's category clears it first, then reports the toggle.
    parent.Clear();
    const CTxRenderCategory* stone = basalt->GetCategory();
    window->UpdateHover(100, stone->top + 5 - window->GetScrollPosition());
    ASSERT_EQ(window->GetHoveredHeader(), stone);
    window->OnLeftDown();
    EXPECT_EQ(parent.Sent(), (std::vector<EThumbNotice>{EThumbNotice::SelectionChanged, EThumbNotice::CategoryToggled,
                                                        EThumbNotice::LeftClick}));
    EXPECT_EQ(parent.sent[0].first, basalt);
    EXPECT_EQ(parent.sent[0].second, nullptr);
    EXPECT_EQ(parent.sent[1].category, "Stone");
    EXPECT_EQ(window->GetSelected(), nullptr);
    EXPECT_TRUE(parent.drags.empty()) << "nothing selected, nothing dragged";
    window->RebuildLayout();
    EXPECT_EQ(Names(*window), (std::vector<std::string>{"Cedar"})) << "a closed category keeps its header only";
    EXPECT_EQ(CategoryNames(*window), (std::vector<std::string>{"", "Stone", "Wood"}));
}

TEST_F(Selection, ClicksAreIgnoredDuringInEditorPlay)
{
    host.playing = true;
    PointAt(*window, Find("Alpha"));
    window->OnLeftDown();
    window->OnRightDown();
    EXPECT_TRUE(parent.Sent().empty());
    EXPECT_EQ(window->GetSelected(), nullptr);
    EXPECT_TRUE(window->GetContextMenu().empty());
}

TEST_F(Selection, DragsOverTheSpaceBetweenCategoriesAreRefused)
{
    const CTxRenderCategory* stone = window->GetCategoryList()[1];
    const CTxRenderCategory* wood = window->GetCategoryList()[2];
    ASSERT_LT(stone->bottom, wood->top);
    EXPECT_EQ(window->OnDragEnter(10, 10), EThumbDropEffect::Move);
    EXPECT_TRUE(window->IsDragOver());
    EXPECT_EQ(window->OnDragOver(10, (stone->bottom + wood->top) / 2), EThumbDropEffect::None);
    EXPECT_EQ(window->OnDragOver(10, wood->top + 1), EThumbDropEffect::Move);
    EXPECT_EQ(window->OnDragOver(10, stone->bottom - 1), EThumbDropEffect::Move);
    window->OnDragLeave();
    EXPECT_FALSE(window->IsDragOver());
}

TEST_F(Selection, ALookupFromACreationNoticeFailsLoudly)
{
    // The rebuild would delete the categories the one in progress is filling.
    parent.onSend = [&](const ThumbNotice& notice) {
        if (notice.message == EThumbNotice::ThumbnailCreated)
            window->SelectThumbnailByName("Alpha");
    };
    EXPECT_DEATH(window->Reload(), "may not look thumbnails up");
    parent.onSend = nullptr;
}

// --- the drag payload ---

TEST_F(Selection, OnlyALiveThumbnailOfAnAcceptedKindResolves)
{
    CTxRenderThumbnail* cedar = Find("Cedar");
    const ThumbId id = cedar->GetId();
    const std::vector<std::uint8_t> good = EncodeThumbDrag(*cedar);
    ASSERT_EQ(good.size(), kThumbDragPayloadSize);
    EXPECT_EQ(ResolveThumbDrag(good, ThumbKindBit(EThumbKind::Material)), cedar);

    auto changed = [&](std::size_t at) {
        std::vector<std::uint8_t> bytes = good;
        bytes[at] ^= 0x5A;
        return bytes;
    };
    auto cut = good;
    cut.pop_back();
    auto longer = good;
    longer.push_back(0);
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint32_t kinds;
    };
    const Case refused[] = {
        {"another kind", good, ThumbKindBit(EThumbKind::Machine) | ThumbKindBit(EThumbKind::SoundClip)},
        {"short", cut, kAnyThumbKind},
        {"long", longer, kAnyThumbKind},
        {"magic", changed(0), kAnyThumbKind},
        {"another run", changed(5), kAnyThumbKind},
        {"unknown id", changed(13), kAnyThumbKind},
        {"kind field", changed(20), kAnyThumbKind},
        {"empty", {}, kAnyThumbKind},
        // The old form: a bare address in four bytes.
        {"address", {0x10, 0x20, 0x30, 0x40}, kAnyThumbKind},
    };
    for (const Case& c : refused)
        EXPECT_EQ(ResolveThumbDrag(c.bytes, c.kinds), nullptr) << c.what;
    EXPECT_EQ(ResolveThumbDrag(nullptr, kThumbDragPayloadSize, kAnyThumbKind), nullptr);

    // A rebuild deletes the thumbnail: its payload names nobody any more.
    window->Reload();
    EXPECT_EQ(ResolveThumbDrag(good, kAnyThumbKind), nullptr);
    EXPECT_EQ(FindLiveThumbnail(id), nullptr);
    EXPECT_NE(Find("Cedar")->GetId(), id) << "ids are not reused";
}

TEST_F(Selection, ADropOfStaleOrForeignDataChangesNothing)
{
    CTxRenderThumbnail* cedar = Find("Cedar");
    const std::vector<std::uint8_t> stale = EncodeThumbDrag(*cedar);
    window->Reload();
    const CTxRenderCategory* stone = window->GetCategoryList()[1];
    const int x = 10;
    const int y = stone->bottom - 2;

    CTxMachineTemplateSet* machines = AddTemplateSet("Machines");
    AddTemplate(*machines, "Lever", "Levers");
    Open(EThumbKind::Machine, "Levers");
    CTxMachineThumbRenderWnd other(parent, host, true);
    other.OnSize(300, 600);
    other.Reload();
    const std::vector<std::uint8_t> machine = EncodeThumbDrag(*other.GetFirstThumbnail());

    for (const auto& payload : {stale, machine, std::vector<std::uint8_t>{1, 2, 3}})
    {
        ThumbDropData data;
        data.payload = payload;
        EXPECT_TRUE(window->OnDrop(data, x, y));
    }
    EXPECT_TRUE(window->OnDrop(ThumbDropData{}, x, y)) << "a drop without data is skipped";
    EXPECT_TRUE(parent.posted.empty());
    EXPECT_EQ(host.modifiedMarks, 0);
    EXPECT_TRUE(window->IsLayoutValid());
    EXPECT_EQ(std::string(host.FindMaterial("Cedar")->GetCategory().GetString()), "Wood");
}

} // namespace
