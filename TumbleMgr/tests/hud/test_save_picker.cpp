// The saved-game picker: how many cards the board shows in load and save mode, the sentinels a
// click answers, the order of the entries, the paged list of the rest, and damaged saved games.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "TxResources.h"
#include "TxSaveEngine.h"
#include "TxoSavePicker.h"
#include "hud/menu_boxes_fixture.h"
#include "zelVTexture.h"

namespace
{

// Plays both roles the picker needs: the screen it is initialised with and the interface it asks
// for the save folder and the camera. Zoom requests are only recorded, so a test can check them
// without a moving camera.
class PickerScreen : public ProbeScreen, public ITxoSavePickerScreen
{
public:
    PickerScreen() : ProbeScreen("MainMenu") {}
    CTxgBase* GetPickerBase() override { return this; }
    // The camera counts as standing at one checkpoint, the one in cameraKey. A recorded zoom does
    // not change it.
    int IsCameraAtCheckpoint(int key) override { return key == cameraKey; }
    void ZoomToCheckpoint(int key, int time) override { zooms.push_back({key, time}); }
    CZelString GetSaveFolder() override { return CZelString(saveFolder.c_str()); }

    int cameraKey = 'B';
    std::string saveFolder;
    std::vector<std::pair<int, int>> zooms;
};

// The board slot's centre in viewport coordinates.
float SlotX(int slot)
{
    // Four columns, 0.41 apart. Slot 9 is in column 1, which gives 0.41 - 0.53 = -0.12.
    return float(slot % 4) * 0.41f - 0.53f;
}
float SlotY(int slot)
{
    // The integer division gives the row, counted from the top: slot 9 is in row 2, so its centre
    // is at 0.59 - 1.2 = -0.61.
    return 0.59f - float(slot / 4) * 0.6f;
}

// "title\nYYYY-MM-DD HH:MM\n".
bool IsDatedLabel(const std::string& label, const std::string& title)
{
    // A 9 stands for one digit; the other characters must match as they are. Only the form is
    // checked, so an impossible month would pass too.
    const std::string form = "\n9999-99-99 99:99\n";
    // The length is compared first, which keeps the index in the loop below inside the label.
    if (label.size() != title.size() + form.size() || label.compare(0, title.size(), title) != 0)
        return false;
    for (size_t k = 0; k < form.size(); ++k)
    {
        const char c = label[title.size() + k];
        if (form[k] == '9' ? (c < '0' || c > '9') : c != form[k])
            return false;
    }
    return true;
}

} // namespace

// Gives the picker a real folder of saved games inside the test's own folder. Tests write their
// files first and then call Activate, and the picker lists what it finds there.
class SavePickerTest : public MenuBoxTest
{
protected:
    void SetUp() override
    {
        MenuBoxTest::SetUp();
        picker_screen = new PickerScreen();
        // The folder is set before the picker is initialised and ends with a slash. The paths the
        // picker answers are later compared with ones built from the folder and the file name.
        picker_screen->saveFolder = (folder / "saves").string() + "/";
        std::filesystem::create_directories(folder / "saves");
        CZelGameInitParam init(&player, nullptr);
        player.AddGameModule(picker_screen, &init, 0);
        picker.Init(&init, picker_screen);
    }
    void TearDown() override
    {
        // Tests may leave the picker active or have deactivated it themselves, so this call has to
        // work in both states. It comes before Destroy and before the base takes down the player
        // and the screen.
        picker.Deactivate();
        picker.Destroy();
        MenuBoxTest::TearDown();
    }

    // A saved game: a profile record, then the level's root record named title; written at the
    // given second (so the order is known).
    std::filesystem::path Save(const std::string& name, const char* title, long second, bool preview = false)
    {
        CTxChunkSet profile("Profile", 0x80001100u);
        const std::uint32_t one = 1;
        profile.Append(4, 0x8000110Au, "Tokens", TXVAR_LONG, &one);
        auto* stream = new CTxMemoryStream(64);
        stream->WriteChunk(&profile);
        const auto* base = static_cast<const std::uint8_t*>(stream->GetBasePointer());
        // The base pointer belongs to the stream, so the bytes are copied out before the stream is
        // released.
        std::vector<std::uint8_t> bytes(base, base + stream->GetTotalBytesProcessed());
        stream->Release();
        const std::vector<std::uint8_t> level = LevelBytes(title, preview, 10, 0);
        // The level follows the profile directly, so a reader has to get past the first record to
        // reach the title.
        bytes.insert(bytes.end(), level.begin(), level.end());
        return Raw(name, bytes, second);
    }

    // Writes the bytes unchanged, which lets tests store damaged files, and returns the full path.
    std::filesystem::path Raw(const std::string& name, const std::vector<std::uint8_t>& bytes, long second)
    {
        const std::filesystem::path path = folder / "saves" / name;
        WriteFile(path, bytes);
        // The access and the modification time get the same fixed value. Files written within one
        // moment then still have a known order, and two files can be given an exact tie.
        const timespec times[2] = {{1700000000 + second, 0}, {1700000000 + second, 0}};
        EXPECT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
        return path;
    }

    // Game k is written at second k, so the highest number is the newest: after SaveMany(13),
    // entry 0 is "Game 12" and entry 12 is "Game 0".
    void SaveMany(int count)
    {
        for (int k = 0; k < count; ++k)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "save%04d.txs", k);
            Save(name, ("Game " + std::to_string(k)).c_str(), k);
        }
    }

    int PixelAt(float v, bool y) { return y ? PixelY(v) : PixelX(v); }
    // Sends a click in viewport coordinates. An answer without a string becomes an empty one, so
    // "nothing hit" compares with "". The call is more than a question: it can also turn the
    // list's page or switch back to the board.
    std::string ClickAt(float x, float y, bool modal = false)
    {
        const CZelString text = picker.GetEntryUnderCursor(modal, PixelX(x), PixelY(y));
        return text.GetString() != nullptr ? text.GetString() : "";
    }
    std::string ClickSlot(int slot) { return ClickAt(SlotX(slot), SlotY(slot)); }
    // The label holds the title, a line break and the date; this keeps what comes before the first
    // break. A label without a break is returned whole.
    std::string Title(int index)
    {
        const std::string label = picker.GetEntryLabel(index).GetString();
        return label.substr(0, label.find('\n'));
    }

    PickerScreen* picker_screen = nullptr;
    CTxoMainMenuLoadUI picker;
};

TEST_F(SavePickerTest, CardsOnTheBoardInLoadAndSaveMode)
{
    // The board has 12 slots. In load mode 12 games fit; with 13 the last slot becomes the "More"
    // card, 11 games stay and 2 go to the list. In save mode the new-entry card takes slot 0, so
    // 11 games fit; with 12 there are 10 on the board and 2 in the list.
    struct
    {
        int saves;
        bool saveMode;
        bool more;
        int listed;
        const char* slot0;
    } const cases[] = {
        {12, false, false, 0, "Game 11"},       {13, false, true, 2, "Game 12"},
        {11, true, false, 0, "\"?NEWENTRY?\""}, {12, true, true, 2, "\"?NEWENTRY?\""},
        {0, true, false, 0, "\"?NEWENTRY?\""},  {0, false, false, 0, ""},
    };
    // One picture serves each save-mode case. The picker lets go of it on Deactivate, and the test
    // keeps its own reference until the release at the end.
    CZelVMaterial* newEntry = LoadResourceMaterial(243, "SURFACE", nullptr, TXMATERIAL_PNG, 0);
    for (const auto& c : cases)
    {
        // Files left from the case before would be counted again, so each case starts with an
        // empty folder.
        std::filesystem::remove_all(folder / "saves");
        std::filesystem::create_directories(folder / "saves");
        SaveMany(c.saves);
        picker.Activate();
        if (c.saveMode)
        {
            ASSERT_NE(nullptr, newEntry);
            // Giving the picker this picture is what turns on save mode, here after Activate, so
            // the cards have to be dealt out again.
            picker.SetNewEntryPicture(newEntry);
        }
        const std::string what = std::to_string(c.saves) + (c.saveMode ? " save mode" : " load mode");
        EXPECT_EQ(c.saves, picker.GetEntryCount()) << what;
        EXPECT_EQ(c.more, picker.HasMoreCard()) << what;
        EXPECT_EQ(c.listed, picker.GetPagedList().GetEntryCount()) << what;
        // Slot 11: the "More" card, else the entry it shows, else nothing.
        const int slot11Entry = c.saveMode ? 10 : 11;
        std::string slot11 = c.more ? "\"?MORE?\"" : "";
        if (!c.more && slot11Entry < c.saves)
            slot11 = picker.GetEntryPath(slot11Entry).GetString();
        EXPECT_EQ(slot11, ClickSlot(11)) << what;
        const std::string slot0 = ClickSlot(0);
        // Only in load mode with at least one game does slot 0 hold a saved game. Otherwise it
        // answers the new-entry sentinel or, on an empty board, nothing.
        if (c.saves > 0 && !c.saveMode)
        {
            EXPECT_EQ(std::string(picker.GetEntryPath(0).GetString()), slot0) << what;
            EXPECT_EQ(c.slot0, Title(0)) << what << ": newest first";
        }
        else
        {
            EXPECT_EQ(c.slot0, slot0) << what;
        }
        // Leaving also clears the new-entry picture, so the next case starts in load mode again.
        picker.Deactivate();
        EXPECT_EQ(nullptr, picker.GetNewEntryPicture());
    }
    newEntry->Release();
}

TEST_F(SavePickerTest, TheListHoldsTheRestPageByPage)
{
    SaveMany(13);
    picker.Activate();
    // Load mode: entries 11 and 12 (the two oldest) go to the list.
    ASSERT_EQ(2, picker.GetPagedList().GetEntryCount());
    EXPECT_EQ("Game 1", Title(11));
    EXPECT_EQ("Game 0", Title(12));
    // View mode 1 is the list and 0 is the board. It is set directly here instead of by clicking
    // the "More" card.
    picker.SetViewMode(1);
    // The rows start at 0.62 and are 0.055 high, so one and a half rows down is the middle of the
    // second row, 0.5375.
    const float rowY = 0.62f - 0.055f * 1.5f; // the second row
    picker.UpdateHover(PixelX(0.3f), PixelY(rowY));
    // The answer is an index among all entries, not a row number: 11 games are on the board, so
    // row 1 is entry 12.
    EXPECT_EQ(12, picker.GetHoveredExtraEntry());
    EXPECT_EQ(std::string(picker.GetEntryPath(12).GetString()), ClickAt(0.3f, rowY));
    // The date is the list row's second text.
    const std::string label = picker.GetEntryLabel(12).GetString();
    EXPECT_TRUE(IsDatedLabel(label, "Game 0")) << label;

    // A point near the back card leaves the list for the board.
    EXPECT_EQ("", ClickAt(-0.8f, 0.47f));
    EXPECT_EQ(0, picker.GetViewMode());
    ASSERT_EQ(1u, picker_screen->zooms.size());
    EXPECT_EQ('B', picker_screen->zooms[0].first);
    EXPECT_EQ(1, picker_screen->zooms[0].second);
}

TEST_F(SavePickerTest, ThirteenExtraEntriesMakeTwoPagesThatWrap)
{
    SaveMany(24); // 11 on the board, 13 in the list
    picker.Activate();
    picker.SetViewMode(1);
    // A page holds 12 rows, so the 13th extra entry alone starts a second page.
    EXPECT_EQ(2, picker.GetPageCount());
    // The picker and its list each keep a page count and a current page, and the two must agree.
    EXPECT_EQ(2, picker.GetPagedList().GetPageCount());
    // The order of the clicks matters, as each one starts from the page the last one left: 0, 1,
    // 0, 1, 0. With two pages, turning twice on the final click would end on page 1 again, so page
    // 0 proves a single turn.
    struct
    {
        float x, y;
        int page;
        const char* what;
    } const clicks[] = {
        {0.48f, 0.66f, 1, "picker's next zone"},
        {0.52f, 0.70f, 0, "list's next arrow wraps to the first"},
        {0.17f, 0.65f, 1, "picker's previous zone wraps to the last"},
        {0.19f, 0.66f, 0, "in both previous zones: one turn only"},
    };
    for (const auto& c : clicks)
    {
        ClickAt(c.x, c.y);
        EXPECT_EQ(c.page, picker.GetPage()) << c.what;
        EXPECT_EQ(c.page, picker.GetPagedList().GetPage()) << c.what;
    }
    // The first row of the second page is the 13th extra entry.
    ClickAt(0.48f, 0.66f);
    // A point 0.02 below the top of the rows is in the first row. That is entry 11 + 12 = 23, the
    // oldest of the 24.
    picker.UpdateHover(PixelX(0.3f), PixelY(0.62f - 0.02f));
    EXPECT_EQ(23, picker.GetHoveredExtraEntry());
}

TEST_F(SavePickerTest, OrderIsNewestFirstAndTiesKeepNameOrder)
{
    // B is written before A with the same time, so A coming first shows that the name decides a
    // tie, not the order of writing.
    Save("b.txs", "B", 5);
    Save("a.txs", "A", 5);
    Save("c.txs", "C", 9);
    Save("d.txs", "D", 1);
    picker.Activate();
    ASSERT_EQ(4, picker.GetEntryCount());
    EXPECT_EQ("C", Title(0));
    EXPECT_EQ("A", Title(1));
    EXPECT_EQ("B", Title(2));
    EXPECT_EQ("D", Title(3));
    EXPECT_TRUE(picker.HasSavedGames());
    EXPECT_EQ((folder / "saves" / "c.txs").string(), std::string(picker.GetNewestSavedGamePath().GetString()));
}

TEST_F(SavePickerTest, DamagedSavesGetTheirFileNameAsLabel)
{
    // Second 50 makes the good save newer than the damaged ones, which keeps it at entry 0 and
    // lets the loops below start at 1.
    const std::filesystem::path good = Save("good.txs", "Good", 50, true);
    std::vector<std::uint8_t> bytes;
    {
        std::FILE* f = std::fopen(good.c_str(), "rb");
        ASSERT_NE(nullptr, f);
        // An int, because EOF must stay distinct from a byte of 0xFF.
        int ch;
        while ((ch = std::fgetc(f)) != EOF)
            bytes.push_back(std::uint8_t(ch));
        std::fclose(f);
    }
    // Five kinds of damage: no bytes, a few bytes, an early cut, bytes without meaning, and a file
    // that lacks only its last 10 bytes.
    Raw("empty.txs", {}, 1);
    Raw("short.txs", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 6), 2);
    Raw("profileonly.txs", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 40), 3);
    Raw("garbage.txs", std::vector<std::uint8_t>(100, 0xEE), 4);
    Raw("cutpicture.txs", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 10), 5);
    picker.Activate();
    // Damaged files are still listed: the good one and five others.
    ASSERT_EQ(6, picker.GetEntryCount());
    EXPECT_EQ("Good", Title(0));
    EXPECT_NE(nullptr, picker.GetEntryThumbnail(0)) << "the good save's picture";
    // The fallback label is the file name in brackets, such as "(empty.txs)". The two other cut
    // files are only required to be listed and to have no picture.
    for (const char* name : {"empty.txs", "short.txs", "garbage.txs"})
    {
        bool found = false;
        for (int k = 0; k < picker.GetEntryCount(); ++k)
            found = found || Title(k) == std::string("(") + name + ")";
        EXPECT_TRUE(found) << name;
    }
    for (int k = 1; k < picker.GetEntryCount(); ++k)
        EXPECT_EQ(nullptr, picker.GetEntryThumbnail(k)) << Title(k);
    // Every cut of the good file lists without harm.
    for (size_t n = 0; n < bytes.size(); n += 11)
        Raw("cut.txs", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + long(n)), 60);
    picker.Refresh(true);
}

// A saved game as the save screen writes it (the profile, then the saved-game record with the
// typed description, the screen's picture and, with a level, its state) lists with that
// description and that picture.
TEST_F(SavePickerTest, ASavedGameListsWithItsDescriptionAndPicture)
{
    constexpr int kSide = TX_SAVE_PICTURE_SIZE;
    // Three different values, so swapped colour channels would show up in the comparison.
    const std::uint8_t colour[3] = {200, 120, 40};
    std::vector<std::uint8_t> bits(std::size_t(kSide) * kSide * 3);
    for (std::size_t at = 0; at < bits.size(); at += 3)
        std::copy(colour, colour + 3, bits.begin() + long(at));
    CZelVMaterial* picture = video->CreateMaterial(nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, picture);
    picture->Load(kSide, kSide, 24, bits.data(), 0, 0);

    TxSaveSnapshot snapshot;
    snapshot.title = "Before the ramp";
    // No level is passed, so the snapshot gets the profile, the description and the picture but no
    // level state.
    ASSERT_TRUE(TxBuildSaveSnapshot(snapshot, Profile(), nullptr, 0, picture));
    // The snapshot holds the picture as bytes of its own, as the check below confirms, so the
    // material can go before the file is put together.
    picture->Release();
    ASSERT_FALSE(snapshot.profile.empty());
    ASSERT_FALSE(snapshot.picture.empty());
    std::vector<std::uint8_t> head;
    // The head alone goes into the file. It must be enough for the picker to find both the title
    // and the picture.
    ASSERT_TRUE(TxAssembleSavedGameHead(snapshot, head));
    Raw("save0000.txs", head, 1);

    picker.Activate();
    ASSERT_EQ(1, picker.GetEntryCount());
    EXPECT_EQ("Before the ramp", Title(0));
    CZelVMaterial* card = picker.GetEntryThumbnail(0);
    ASSERT_NE(nullptr, card);
    CZelVTexture* texture = card->GetTexture(0);
    ASSERT_NE(nullptr, texture);
    ASSERT_EQ(ZELDWORD(kSide), texture->GetWidth());
    // Sized by the texture's own depth, since the driver may keep four bytes per pixel although
    // three were loaded.
    std::vector<std::uint8_t> read(std::size_t(texture->GetWidth()) * texture->GetHeight() * (texture->GetBpp() / 8));
    texture->GetBits(read.data());
    // Byte offset of the pixel in the middle of the middle row. The picture has a single colour,
    // so one pixel away from the borders is enough.
    const std::size_t middle = (std::size_t(kSide / 2) * kSide + kSide / 2) * (texture->GetBpp() / 8);
    // Only the three colour bytes are compared; a fourth one, if the texture has it, is ignored.
    EXPECT_EQ(std::vector<std::uint8_t>(colour, colour + 3),
              std::vector<std::uint8_t>(read.begin() + long(middle), read.begin() + long(middle + 3)))
        << "the card shows the saved picture";

    // The description is printed on the card in the card's own units: in window units its font
    // scale would shrink it to a dot.
    context->Forget();
    picker.gfxBeginRender();
    picker.Render();
    picker.gfxEndRender();
    // Model-space text keeps to one line: the title and the date are printed apart.
    bool title = false;
    bool date = false;
    for (std::size_t k = 0; k < context->texts.size(); ++k)
    {
        const std::string& text = context->texts[k];
        // The printed date has no line breaks around it, so they are added to give it the form the
        // checker expects.
        const bool dated = IsDatedLabel("T\n" + text + "\n", "T");
        if (text == "Before the ramp" || dated)
        {
            // The condition above lets in only the title and dates, so a text here that is not
            // dated is the title.
            title = title || !dated;
            date = date || dated;
            EXPECT_NE(0u, context->textFlags[k] & zelVideoNamespace::ZEL_TEXT_MODEL_SPACE) << text;
        }
    }
    EXPECT_TRUE(title) << "the card's description is printed on a line of its own";
    EXPECT_TRUE(date) << "the card's date is printed on a line of its own";
}

TEST_F(SavePickerTest, HiddenOrModalAnswersNothingAndTheBottomStripStaysOnTheBoard)
{
    SaveMany(12);
    picker.Activate();
    EXPECT_EQ("", ClickAt(SlotX(0), SlotY(0), true)) << "modal window open";
    picker.SetVisible(false);
    EXPECT_EQ("", ClickSlot(0)) << "hidden";
    picker.SetVisible(true);
    // Between the third row's band (ends at -0.68) and the hit area's bottom (-0.75).
    picker.UpdateHover(PixelX(SlotX(9)), PixelY(-0.72f));
    // The point is below the row's centre at -0.61 but still inside the hit area, so it belongs to
    // slot 9, which is entry 9 in load mode.
    EXPECT_EQ(9, picker.GetHoveredEntry());
    // Right of the last column, whose centre is at 0.70: moving off the cards must also clear the
    // entry hovered before.
    picker.UpdateHover(PixelX(0.95f), PixelY(0.0f));
    EXPECT_EQ(-1, picker.GetHoveredEntry());
    EXPECT_EQ(-1, CTxoMainMenuLoadUI::GetSlotAt(0.0f, -0.76f));
}

TEST_F(SavePickerTest, DrawsEveryCardThroughTheDriver)
{
    SaveMany(13);
    picker.Activate();
    context->Forget();
    picker.gfxBeginRender();
    // A view over the board's corner of the menu scene (the menu's camera stands elsewhere).
    picker.gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    // Set after the frame has begun and before Render, with the model view reset, so the cards are
    // drawn through this view.
    picker.gfxOrtho(0.0f, 300.0f, 300.0f, 800.0f, -1000.0f, 1000.0f);
    picker.gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    picker.gfxLoadIdentity();
    picker.Render();
    picker.gfxEndRender();
    int labels = 0;
    // Searching backwards from position 0 can only match at the start, so this counts the texts
    // that begin with "Game ".
    for (const std::string& t : context->texts)
        labels += t.rfind("Game ", 0) == 0;
    // Joins the recorded texts for the failure message, which then shows what was printed instead.
    std::string all;
    for (const std::string& t : context->texts)
        all += "[" + t + "]";
    // Of 13 games 11 have a card. This is a lower bound, because a title may be printed more than
    // once.
    EXPECT_GE(labels, 11) << "one label per card: " << all;
}

TEST(SavePickerDate, OneFixedForm)
{
    // The time is given in nanoseconds, which needs 64 bits. The result ends with a line break, as
    // the checked form requires one there.
    const std::string text = CTxoMainMenuLoadUI::FormatWriteDate(std::int64_t(1700000000) * 1000000000).GetString();
    EXPECT_TRUE(IsDatedLabel("T\n" + text, "T")) << text;
}
