// What the document tests share: the editor fixture (settings, scripted interface service) with
// the core started over the headless video driver, a fake frame that notes what the document
// tells it, small levels, and a file's top-level chunks.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CEditorDoc.h"
#include "EditorSelection.h"
#include "TumbleMgr.h"
#include "editor_test_fixture.h"
#include "levelfile/level_file_fixture.h"

namespace editortest
{

// Runs a real document against a started core, with a fake in place of the frame. The document
// calls the fake host, which counts or stores each notice for the test to read, and whose mode and
// playing fields the test can set beforehand. SetUp starts the headless video, then the core, then
// creates the document, and TearDown undoes this in reverse. TopChunks takes a file's bytes apart
// without using the level reader.
class FakeDocumentHost : public editor::IEditorDocumentHost
{
public:
    CTxMachineTemplateSet* LoadStandardContentPack() override { return nullptr; }
    void ReleaseStandardContentPack() override {}
    int GetEditorMode() override { return mode; }
    void SetEditorMode(int value) override { mode = value; }
    bool IsPlaying() override { return playing; }
    void StopPlay() override { ++stops; }
    void OnDocumentReset() override { ++resets; }
    void OnDocumentChanged(std::uint32_t flags, const std::vector<CTxWorldObject*>& objects) override
    {
        changes.push_back({flags, objects});
    }
    void OnViewportsChanged() override { ++viewportChanges; }

    struct Change
    {
        std::uint32_t flags;
        // Plain pointers that own nothing: they can be compared at any time, but followed only
        // while the objects still exist.
        std::vector<CTxWorldObject*> objects;
    };
    int mode = 0;
    bool playing = false;
    int stops = 0;
    int resets = 0;
    int viewportChanges = 0;
    std::vector<Change> changes;
};

struct TopChunk
{
    std::uint32_t tag = 0;
    std::string name;
    std::uint8_t type = 0;
    std::vector<std::uint8_t> data;
};

// The top-level chunks of a file's bytes: size, tag, name, type, data.
inline std::vector<TopChunk> TopChunks(const std::string& bytes)
{
    std::vector<TopChunk> chunks;
    std::size_t at = 0;
    while (at + 8 <= bytes.size())
    {
        std::uint32_t size = 0;
        TopChunk chunk;
        std::memcpy(&size, bytes.data() + at, 4);
        std::memcpy(&chunk.tag, bytes.data() + at + 4, 4);
        chunk.name = bytes.c_str() + at + 8;
        // With a three-letter name in the first chunk, the type byte is at 8 + 3 + 1 = 12, so the
        // size must be at least 13.
        const std::size_t typeAt = at + 8 + chunk.name.size() + 1;
        // The size counts from the chunk's own first byte. Requiring room for the header also
        // keeps the walk moving, since a size of zero would otherwise loop forever. A chunk that
        // fails ends the walk, and those before it are still returned.
        if (size < typeAt + 1 - at || at + size > bytes.size())
            break;
        chunk.type = static_cast<std::uint8_t>(bytes[typeAt]);
        chunk.data.assign(bytes.begin() + static_cast<long>(typeAt + 1), bytes.begin() + static_cast<long>(at + size));
        chunks.push_back(chunk);
        at += size;
    }
    return chunks;
}

class DocumentTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        headless.emplace();
        TumbleMgr_Init();
        doc = std::make_unique<editor::CEditorDoc>(&host);
    }
    void TearDown() override
    {
        doc.reset();
        TumbleMgr_Destroy();
        headless.reset();
        EditorTest::TearDown();
    }

    // A new level of count dominoes, 3 apart on x.
    void NewLevelWithDominoes(int count)
    {
        // A failed assertion here leaves only this helper; the calling test goes on unless it
        // checks for a fatal failure.
        ASSERT_TRUE(doc->NewLevel());
        for (int i = 0; i < count; ++i)
            ASSERT_NE(nullptr, AddBoxDomino(*doc->GetLevel(), 3.0f * static_cast<float>(i)));
    }

    void WriteFile(const fs::path& path, const std::string& bytes)
    {
        std::ofstream file(path, std::ios::binary);
        file << bytes;
    }

    std::vector<editor::RecordedUiCall> Messages() const { return m_ui->GetCalls(); }

    std::optional<HeadlessVideo> headless;
    FakeDocumentHost host;
    std::unique_ptr<editor::CEditorDoc> doc;
};

} // namespace editortest
