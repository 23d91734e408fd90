// Drops on the main view: a material to the hit partition or with Shift the whole object, a
// machine template standing on the point, files by kind, and foreign or malformed drops that
// change nothing.
#include <string>
#include <vector>

#include "TxWorldObject.h"
#include "ViewportDrops.h"
#include "document_fixture.h"

using namespace editor;

namespace
{
// Answers the drop code from its public fields and writes a line to the log for each action asked
// of it, so a test can compare what was done and in what order. Repaints are counted apart, which
// lets a drop that only repaints leave the log empty.
class FakeDropHost : public IViewportDropHost
{
public:
    bool HasDocument() override { return document; }
    bool IsShiftDown() override { return shift; }
    // The position is ignored: the test decides through hit what lies under the drop, and null
    // means nothing does.
    bool PickObject(int, int, CTxWorldObject*& object, int& partition) override
    {
        object = hit;
        partition = hitPartition;
        return hit != nullptr;
    }
    void SetObjectMaterial(CTxWorldObject*, const std::string& material) override
    {
        log.push_back("object " + material);
    }
    void SetPartitionMaterial(CTxWorldObject*, int partition, const std::string& material) override
    {
        log.push_back("partition " + std::to_string(partition) + " " + material);
    }
    VTriple PointUnder(int, int) override { return point; }
    bool FindMachineTemplate(const std::string& name, CTxMachineTemplate*& found, VTriple& minimum) override
    {
        // Only "Lift", in exactly this spelling, is known. For another name the outputs stay as
        // they were, so the caller has to go by the result.
        if (name != "Lift")
            return false;
        // The address of a plain int serves as a template pointer that is not null. It must not be
        // dereferenced as a template, and AddMachine below ignores it.
        found = reinterpret_cast<CTxMachineTemplate*>(&templateTag);
        minimum = VTriple{-1, -0.5f, -1};
        return true;
    }
    void AddMachine(CTxMachineTemplate*, const float matrix[16]) override
    {
        // The sixteen numbers are copied, since the caller's array need not last beyond the call.
        placed.assign(matrix, matrix + 16);
        log.push_back("machine");
    }
    void EndMachinePlacement() override { log.push_back("end placement"); }
    void RefreshPanes() override { ++refreshes; }
    bool IsModelFile(const std::string& path) override { return path.ends_with(".3ds"); }
    bool IsSoundClipFile(const std::string& path) override { return path.ends_with(".wav"); }
    bool IsMaterialFile(const std::string& path) override { return path.ends_with(".mat"); }
    int GetFileKind(const std::string& path) override
    {
        // In this fake, 2 and 5 are the kinds that lead to opening a document, and 0 is a file of
        // no known kind. The last test relies on that 0 for the refusal message.
        return path.ends_with(".lvl") ? 2 : path.ends_with(".set") ? 5 : 0;
    }
    void ImportModel(const std::string& path) override { log.push_back("model " + path); }
    std::string ImportMaterial(const std::string& path) override
    {
        // The import is logged even when it is to fail. A test makes it fail by emptying
        // materialName, which is then returned as an empty name.
        log.push_back("material " + path);
        return materialName;
    }
    void ImportSoundClip(const std::string& path) override { log.push_back("clip " + path); }
    void OpenDocument(const std::string& path) override { log.push_back("open " + path); }
    void ShowError(const std::string& text) override { log.push_back("error " + text); }

    bool document = true;
    bool shift = false;
    CTxWorldObject* hit = nullptr;
    int hitPartition = 2;
    VTriple point{4, 1, -3};
    int templateTag = 0;
    std::string materialName = "Brick";
    std::vector<float> placed;
    std::vector<std::string> log;
    int refreshes = 0;
};

class ViewportDropTest : public editortest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The object is not added to the level. The fixture keeps the reference from new and gives
        // it up in TearDown, before the document goes.
        object = new CTxWorldObject();
        host.hit = object;
    }
    void TearDown() override
    {
        object->Release();
        DocumentTest::TearDown();
    }
    CTxWorldObject* object = nullptr;
    FakeDropHost host;
};
} // namespace

TEST_F(ViewportDropTest, AMaterialGoesToTheHitPartitionOrWithShiftToTheWholeObject)
{
    EXPECT_EQ(EDropResult::MaterialSet, HandleItemDrop(host, "ZELVMATERIAL Brick", 10, 10));
    host.shift = true;
    // The keyword is matched whatever its case, while the material name is passed on as written.
    EXPECT_EQ(EDropResult::MaterialSet, HandleItemDrop(host, "zelvmaterial Stone", 10, 10));
    EXPECT_EQ((std::vector<std::string>{"partition 2 Brick", "object Stone"}), host.log);

    host.log.clear();
    host.hit = nullptr;
    EXPECT_EQ(EDropResult::Ignored, HandleItemDrop(host, "ZELVMATERIAL Brick", 10, 10));
    EXPECT_TRUE(host.log.empty()) << "no object under the drop";
}

TEST_F(ViewportDropTest, AMachineTemplateStandsWithItsLowestPointOnThePickedPoint)
{
    EXPECT_EQ(EDropResult::MachinePlaced, HandleItemDrop(host, "TxMachineTemplate Lift", 10, 10));
    ASSERT_EQ(16u, host.placed.size());
    EXPECT_FLOAT_EQ(4.0f, host.placed[12]);
    // The template's lowest point is at y = -0.5 and the picked point at y = 1, so it must be
    // raised to 1 - (-0.5) = 1.5. In x and z it takes the point's 4 and -3 as they are, although
    // its minimum there is -1.
    EXPECT_FLOAT_EQ(1.5f, host.placed[13]);
    EXPECT_FLOAT_EQ(-3.0f, host.placed[14]);
    EXPECT_EQ((std::vector<std::string>{"machine", "end placement"}), host.log);
}

// Foreign and malformed item texts, unknown templates and drops without a document change
// nothing (the first ones only repaint).
TEST_F(ViewportDropTest, ForeignOrMalformedItemDropsChangeNothing)
{
    // The texts cover an empty drop, a keyword with no name, with and without the space, a
    // template the host does not know, other kinds of text, and a keyword run together with its
    // name.
    const char* texts[] = {"",
                           "ZELVMATERIAL ",
                           "ZELVMATERIAL",
                           "TXMACHINETEMPLATE ",
                           "TXMACHINETEMPLATE Crane",
                           "MATERIAL Brick",
                           "file:///etc/passwd",
                           "ZELVMATERIALBrick"};
    for (const char* text : texts)
        HandleItemDrop(host, text, 10, 10);
    EXPECT_TRUE(host.log.empty());
    // One repaint for each of the eight texts, though none of them left a line in the log.
    EXPECT_EQ(8, host.refreshes);

    // The same material text was applied in the first test and an object is still under the drop,
    // so only the missing document can stop it.
    host.document = false;
    EXPECT_EQ(EDropResult::Ignored, HandleItemDrop(host, "ZELVMATERIAL Brick", 10, 10));
    EXPECT_EQ(EDropResult::Ignored, HandleFileDrop(host, "/home/u/box.3ds", 10, 10));
    EXPECT_TRUE(host.log.empty());
}

TEST_F(ViewportDropTest, DroppedFilesAreImportedOrOpenedByKindAndOthersRefusedWithAMessage)
{
    // Each row gives a path, the result and the whole log expected. The material file takes two
    // steps, the import and then setting it on the hit partition, and the name used is the "Brick"
    // the import returned, not one taken from the path.
    const struct
    {
        std::string path;
        EDropResult result;
        std::vector<std::string> log;
    } cases[] = {
        {"/d/box.3ds", EDropResult::ModelImported, {"model /d/box.3ds"}},
        {"/d/hit.wav", EDropResult::SoundClipImported, {"clip /d/hit.wav"}},
        {"/d/brick.mat", EDropResult::MaterialSet, {"material /d/brick.mat", "partition 2 Brick"}},
        {"/d/one.lvl", EDropResult::DocumentOpened, {"open /d/one.lvl"}},
        {"/d/machines.set", EDropResult::DocumentOpened, {"open /d/machines.set"}},
        {"/d/notes.txt",
         EDropResult::Refused,
         {"error The file type for '/d/notes.txt' could not be determined. This file will not be imported."}},
    };
    for (const auto& c : cases)
    {
        // Emptied for each row, so the comparison is with that file's actions alone.
        host.log.clear();
        EXPECT_EQ(c.result, HandleFileDrop(host, c.path, 10, 10)) << c.path;
        EXPECT_EQ(c.log, host.log) << c.path;
    }
    // A material that fails to import applies nothing.
    host.log.clear();
    // An empty name is how a failed import shows. The object is still under the drop, yet the log
    // must stop after the import line, with no partition set.
    host.materialName.clear();
    EXPECT_EQ(EDropResult::Ignored, HandleFileDrop(host, "/d/broken.mat", 10, 10));
    EXPECT_EQ((std::vector<std::string>{"material /d/broken.mat"}), host.log);
}
