// Preview pictures of level files and the tool-tip titles and texts of objects, groups and
// toy-box nodes.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "TxChunkSet.h"
#include "TxMaterial.h"
#include "TxObjectTips.h"
#include "TxStream.h"
#include "TxVariant.h"
#include "world/world_fixture.h"
#include "zelChunkSet.h"
#include "zelVMaterial.h"

namespace
{

// A material record as the video engine writes it: one 2 x 2 layer.
std::unique_ptr<CTxChunkSet> MaterialRecord()
{
    CTxMaterial material;
    // Four bytes for each of the 2 x 2 pixels, matching the 32 bits passed below.
    const unsigned char bits[2 * 2 * 4] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
    CTxTexture* texture = material.CreateTexture(2, 2, 32, bits);
    material.SetTexture(0, texture);
    // Gives up the reference from CreateTexture, and only after the material has been given the
    // texture.
    texture->Release();
    CZelVMaterial* data = material.GetInternalData();
    data->SetName("Preview");
    // Owns the set that Save returns until the CTxChunkSet below has been built from its raw
    // chunk.
    std::unique_ptr<CZelChunkSet> set(data->Save(1));
    return std::make_unique<CTxChunkSet>(set->GetRawChunk());
}

} // namespace

class ObjectTipsTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        char pattern[] = "/tmp/txtipsXXXXXX";
        // Asserted before the folder is stored, so after a failure the name stays empty and
        // TearDown has no files to remove.
        ASSERT_NE(nullptr, mkdtemp(pattern));
        folder = pattern;
    }
    void TearDown() override
    {
        // The files go first because rmdir removes only an empty directory.
        for (const std::string& file : files)
            std::remove(file.c_str());
        rmdir(folder.c_str());
        WorldTest::TearDown();
    }

    // A level file: a header container holding a value, then what the case puts after it.
    std::string Level(const char* name, bool marker, bool markerLast, bool material)
    {
        CTxChunkSet level("Level", 0x80000100u);
        CTxChunkSet header("Header", 0x80000101u);
        const std::uint32_t one = 1;
        header.Append(4, 0x80000110u, "Version", TXVAR_LONG, &one);
        // An ordinary value ahead of the marker, so the search has to pass over a record that is
        // not the one it wants.
        if (marker && !markerLast)
        {
            // The marker and the record that follows it are neighbours inside the header, which is
            // the arrangement the loader is tested on.
            header.Append(4, TX_CHUNK_PREVIEW_MARKER, "", TXVAR_LONG, &one);
            if (material)
            {
                std::unique_ptr<CTxChunkSet> record = MaterialRecord();
                header.Append(record.get());
            }
            else
                header.Append(4, 0x80000111u, "Other", TXVAR_LONG, &one);
        }
        // The header is added once it is complete, with all its records in place.
        level.Append(&header);
        // Here the marker sits in the level itself, behind the header, and ends the file with no
        // record after it.
        if (marker && markerLast)
            level.Append(4, TX_CHUNK_PREVIEW_MARKER, "", TXVAR_LONG, &one);
        const std::string path = folder + "/" + name;
        auto* stream = new CTxFileStream(CZelString(path.c_str()), TX_FILESTREAM_CREATE);
        stream->WriteChunk(&level);
        // Released before the path is handed back, so the loader opens a file this helper has
        // finished writing.
        stream->Release();
        // Remembered for TearDown, which deletes only the files listed here.
        files.push_back(path);
        return path;
    }

    std::string folder;
    std::vector<std::string> files;
};

TEST_F(ObjectTipsTest, ThePreviewIsTheMaterialAfterTheMarker)
{
    void* preview = LoadFileThumbnail(Level("with.lvl", true, false, true).c_str());
    ASSERT_NE(nullptr, preview);
    // The handle is a CZelVMaterial behind a void pointer; its one texture is the layer
    // MaterialRecord made.
    EXPECT_EQ(1u, static_cast<CZelVMaterial*>(preview)->GetTextureCount());
    // The preview belongs to the caller, who gives it back through the video module.
    video->gfxFreeMaterial(preview);

    EXPECT_EQ(nullptr, LoadFileThumbnail(Level("without.lvl", false, false, false).c_str())) << "no marker";
    EXPECT_EQ(nullptr, LoadFileThumbnail(Level("other.lvl", true, false, false).c_str())) << "not a material next";
    EXPECT_EQ(nullptr, LoadFileThumbnail(Level("last.lvl", true, true, false).c_str())) << "the marker last";
    EXPECT_EQ(nullptr, LoadFileThumbnail((folder + "/missing.lvl").c_str()));
    EXPECT_EQ(nullptr, LoadFileThumbnail(nullptr));
}

TEST_F(ObjectTipsTest, TipTitlesAndTextsFallBackInTurn)
{
    CTxWorldObject plain;
    plain.SetName("Crate_07");
    EXPECT_STREQ("Crate_07", GetObjectTipTitle(&plain).GetString());
    EXPECT_STREQ("There is nothing special about this object.", GetObjectTipText(&plain).GetString());
    // The display name now wins over the object name, which stays set, and the summary replaces
    // the stock sentence.
    plain.SetDisplayName("Crate");
    plain.SetSummaryInfo("Holds things.");
    EXPECT_STREQ("Crate", GetObjectTipTitle(&plain).GetString());
    EXPECT_STREQ("Holds things.", GetObjectTipText(&plain).GetString());

    CTxWorldObject domino;
    domino.SetHint(TX_HINT_DOMINO);
    // The hint alone makes this a domino; without that the texts below would be the plain
    // object's.
    ASSERT_EQ(1, domino.IsDomino());
    // Neither a name nor a display name is set, so the title comes from the object being a domino.
    EXPECT_STREQ("Domino", GetObjectTipTitle(&domino).GetString());
    EXPECT_STREQ("This is a domino. You may left-click on it\nto knock it down.",
                 GetObjectTipText(&domino).GetString());

    CTxWorldObjectGroup group(3, "Crane");
    EXPECT_STREQ("Crane", GetGroupTipTitle(&group).GetString());
    EXPECT_STREQ("There is nothing special about this object.", GetGroupTipText(&group).GetString());
    // Groups take both texts from properties of these names, and they override the constructor's
    // name and the stock sentence.
    group.SetProperty("DisplayName", CTxVariant("Big crane"));
    group.SetProperty("SummaryInfo", CTxVariant("Lifts dominoes."));
    EXPECT_STREQ("Big crane", GetGroupTipTitle(&group).GetString());
    EXPECT_STREQ("Lifts dominoes.", GetGroupTipText(&group).GetString());

    // A bare CTxObject will do as a node, since the text is looked up as a property.
    CTxObject node;
    EXPECT_STREQ("There is nothing special about this object.", GetToyBoxNodeTipText(&node).GetString());
    node.SetProperty("SummaryInfo", CTxVariant("A ramp."));
    EXPECT_STREQ("A ramp.", GetToyBoxNodeTipText(&node).GetString());
}
