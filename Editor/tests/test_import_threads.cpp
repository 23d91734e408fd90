// The content-import worker on its own thread: a material named after its file, the question
// asked again for a taken name, a cancelled question ending the import with no result, a window
// gone before the worker asks (questions cancelled, posts dropped), and a level read through the
// core with an empty name in its status line. The interface thread's side is the test's loop
// pumping the progress.
#include <atomic>

#include "CxImage.h"
#include "EditorImport.h"
#include "document_fixture.h"
#include "wait_support.h"
#include "zelFileStream.h"
#include "zelMemoryStream.h"
#include "zelVMaterial.h"
#include "zelVideoEngine.h"

using namespace editor;
using namespace editortest;

namespace
{
// Holds everything an import needs beyond the request: the picture's bytes, the stream over them,
// and the progress object shared between the worker and the test's thread.
class ImportTest : public DocumentTest
{
protected:
    // A small PNG picture as the bytes of a file at path (the stream is named after it).
    void PictureStream(const char* path)
    {
        CxImage picture(4, 4, 24);
        std::uint8_t* encoded = nullptr;
        std::size_t size = 0;
        ASSERT_TRUE(picture.Encode(encoded, size, ZEL_IMAGE_FORMAT_PNG));
        // The encoder allocates its own buffer. The bytes are copied into the fixture and the
        // buffer is then freed with the library's own function.
        bytes.assign(encoded, encoded + size);
        CxImage::FreeMemory(encoded);
        stream = std::make_unique<CZelMemoryStream>(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
        // The proposed material name is worked out from this stream name, so no file has to exist
        // at the path.
        stream->SetName(path);
    }

    // The request borrows the stream, so it is good until the next PictureStream call replaces it.
    ImportRequest MaterialRequest()
    {
        ImportRequest request;
        request.source = stream.get();
        request.byteCount = static_cast<ZELDWORD>(bytes.size());
        request.kind = EImportKind::Material;
        request.video = headless->engine;
        return request;
    }

    // Runs the import, pumping on this thread until the result arrives; the result.
    void* Run(const ImportRequest& request)
    {
        ImportHandlers handlers;
        handlers.onStatus = [this](const std::string& text) { statuses.push_back(text); };
        handlers.onFinished = [this](void* result) {
            finished = true;
            imported = result;
        };
        CImportWorker worker(request, progress, handlers);
        // Pump delivers the worker's questions and posts on this thread, so the loop has to keep
        // pumping until onFinished has run. EXPECT is used because ASSERT cannot return from a
        // function with a result.
        EXPECT_TRUE(Eventually([this] {
            progress->Pump();
            return finished.load();
        }));
        // Joined after the result has arrived. Joining earlier would stop the pumping while the
        // worker may still be waiting for an answer.
        worker.Join();
        return imported;
    }

    // The result of a material import belongs to the test. Null, from an import that gave nothing,
    // is accepted.
    void ReleaseMaterial(void* material)
    {
        if (material != nullptr)
            static_cast<CZelVMaterial*>(material)->Release();
    }

    std::vector<std::uint8_t> bytes;
    std::unique_ptr<CZelMemoryStream> stream;
    // Shared ownership lets the worker keep using it whatever becomes of the window's side.
    std::shared_ptr<CImportProgress> progress = std::make_shared<CImportProgress>();
    std::vector<std::string> statuses;
    std::atomic<bool> finished{false};
    void* imported = nullptr;
};
} // namespace

TEST_F(ImportTest, AMaterialIsNamedAfterItsFile)
{
    PictureStream("/pictures/walls/Stone Wall.png");
    // Answers are queued before the run, because the question comes up while Run is pumping.
    m_ui->QueuePromptAnswer("Stone Wall");
    void* material = Run(MaterialRequest());
    ASSERT_NE(nullptr, material);
    EXPECT_STREQ("Stone Wall", static_cast<CZelVMaterial*>(material)->GetName());
    ASSERT_EQ(1u, m_ui->GetCalls().size());
    EXPECT_EQ(kMaterialNamePrompt, m_ui->GetCalls()[0].text);
    // "/pictures/walls/Stone Wall.png" loses its folders and its extension to give the proposed
    // name.
    EXPECT_EQ("Stone Wall", m_ui->GetCalls()[0].defaultText);
    EXPECT_EQ((std::vector<std::string>{"Importing Stone Wall..."}), statuses);
    ReleaseMaterial(material);
}

TEST_F(ImportTest, ATakenNameIsAskedAgain)
{
    PictureStream("/pictures/Stone Wall.png");
    m_ui->QueuePromptAnswer("Stone Wall");
    // Held until the end of the test, so that the name is still in use when the second import asks
    // for it.
    void* first = Run(MaterialRequest());
    ASSERT_NE(nullptr, first);
    // Left true, it would end the next wait at its first pump, and Run would go on with the first
    // import's result.
    finished = false;
    statuses.clear();

    // A different folder but the same file name, so the same name is proposed again.
    PictureStream("/other/Stone Wall.png");
    m_ui->QueuePromptAnswer("Stone Wall");
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    m_ui->QueuePromptAnswer("Granite");
    void* second = Run(MaterialRequest());
    ASSERT_NE(nullptr, second);
    EXPECT_STREQ("Granite", static_cast<CZelVMaterial*>(second)->GetName());
    const auto& calls = m_ui->GetCalls();
    // Both imports are counted: call 0 is the first prompt, 1 the second import's prompt, 2 the
    // message about the taken name and 3 the repeated prompt.
    ASSERT_EQ(4u, calls.size());
    EXPECT_EQ(kMaterialNameTaken, calls[2].text);
    EXPECT_EQ("Stone Wall", calls[3].defaultText);
    ReleaseMaterial(first);
    ReleaseMaterial(second);
}

TEST_F(ImportTest, ACancelledQuestionEndsWithNoResult)
{
    PictureStream("/pictures/Stone Wall.png");
    m_ui->QueueCancel(ScriptedAnswer::Kind::Prompt);
    EXPECT_EQ(nullptr, Run(MaterialRequest()));
    // The result is null before any import too, so this flag is what shows that onFinished was
    // called.
    EXPECT_TRUE(finished);
    // The status line is posted after the name is settled, so a cancelled import posts none.
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(nullptr, headless->engine->GetMaterial("Stone Wall"));
}

TEST_F(ImportTest, AClosedWindowCancelsTheQuestionAndDropsTheResult)
{
    PictureStream("/pictures/Stone Wall.png");
    // Closed before the worker exists, so that its first question already meets a closed window.
    progress->Close();
    bool reached = false;
    ImportHandlers handlers;
    handlers.onStatus = [&reached](const std::string&) { reached = true; };
    handlers.onFinished = [&reached](void*) { reached = true; };
    {
        CImportWorker worker(MaterialRequest(), progress, handlers);
        // Joining without pumping works here because a closed progress answers the question with a
        // cancel at once.
        worker.Join();
    }
    // Zero means nothing was waiting to be delivered, neither a status nor the null result.
    EXPECT_EQ(0, progress->Pump());
    EXPECT_FALSE(reached);
    EXPECT_TRUE(m_ui->GetCalls().empty()) << "no question reached the user";
}

TEST_F(ImportTest, ALevelIsReadThroughTheCoreWithAnEmptyName)
{
    NewLevelWithDominoes(2);
    const fs::path path = m_root / "imported.set";
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));
    // Opened after the save. The request borrows the stream, which stays open until Run has joined
    // the worker.
    CZelFileStream file(CZelString(path.c_str()), ZEL_FILESTREAM_READ);
    ImportRequest request;
    request.source = &file;
    request.byteCount = static_cast<ZELDWORD>(fs::file_size(path));
    request.kind = EImportKind::Level;
    // The void pointer is turned back into CTxObject first; the dynamic_cast below then checks
    // which kind of object was read.
    auto* level = static_cast<CTxObject*>(Run(request));
    ASSERT_NE(nullptr, level);
    EXPECT_EQ((std::vector<std::string>{"Importing ..."}), statuses);
    auto* set = dynamic_cast<CTxBasicDominoSet*>(level);
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(2u, set->GetAllDominoCount());
    // The imported level was not given to the document, so the test destroys it, through the core
    // rather than with Release.
    TumbleMgr_DestroyObject(level);
}
