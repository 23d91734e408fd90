// The save engine: requests, the picture, and the thread's start and end (main thread).
#include "TxSaveEngine.h"

#include <vector>

#include "TxBasicDominoSet.h"
#include "TxPlayerProfile.h"
#include "zelConsole.h"
#include "zelGameEngine.h"
#include "zelGameModule.h"
#include "zelThread.h"
#include "zelVContext.h"
#include "zelVMaterial.h"
#include "zelVTexture.h"
#include "zelVideoEngine.h"

namespace
{

// The picture is read from the second of two frames drawn in a row, once every buffer holds it.
constexpr int kPictureFrames = 2;
constexpr int kPictureBytesPerPixel = 3;
constexpr ZELDWORD kPictureBits = 24;
constexpr unsigned long kClearAllBuffers = 0xFFFFFFFFul;
// What the game program answers by presenting the frame the core drew outside its display callback.
constexpr const char* kPresentCommand = "finishvideorender";

} // namespace

CTxoSaveEngine::CTxoSaveEngine() = default;

CTxoSaveEngine::~CTxoSaveEngine()
{
    // The owner goes with its engine: a save that never started is dropped without a report.
    m_bRenderPending = 0;
    Stop();
}

void CTxoSaveEngine::RequestSave(const CZelString& target, const CZelString& title, CZelGameModule* owner,
                                 ITxoSaveView* view, CTxBasicDominoSet* level, int withLevelState,
                                 CZelVMaterial* picture)
{
    // One save at a time: the running one finishes (and reports) first.
    FinishThread();
    m_strTarget = target;
    m_strTitle = title;
    m_pOwner = owner;
    m_pView = view;
    m_pLevel = level;
    m_bWithLevelState = withLevelState;
    if (picture != nullptr)
        CopyPicture(picture);
    m_bRenderPending = picture == nullptr && level != nullptr ? 1 : 0;
    m_bStartPending = m_bRenderPending ? 0 : 1;
}

void CTxoSaveEngine::Action()
{
    if (m_bRenderPending)
    {
        m_bRenderPending = 0;
        DrawPicture();
        m_bStartPending = 1;
    }
    if (m_bStartPending)
    {
        m_bStartPending = 0;
        StartThread();
    }
    if (m_pThread != nullptr && m_bDone.load())
        FinishThread();
}

void CTxoSaveEngine::Stop()
{
    if (m_pThread != nullptr)
    {
        m_bCancel.store(1);
        FinishThread();
        m_bCancel.store(0);
    }
    ReleasePicture();
    // A save dropped before its picture was drawn will never run: its owner still hears of it.
    if (m_bRenderPending)
        PostResult(0);
    m_bRenderPending = 0;
}

CTxoPlayerProfile* CTxoSaveEngine::GetProfile() const
{
    CZelPlayer* player = m_pGameEngine != nullptr ? m_pGameEngine->GetSelfPlayer() : nullptr;
    return TxGetPlayerProfile(player);
}

void CTxoSaveEngine::StartThread()
{
    FinishThread();
    m_pSnapshot = std::make_unique<TxSaveSnapshot>();
    m_pSnapshot->target = m_strTarget;
    m_pSnapshot->title = m_strTitle;
    m_pSavedProfile = GetProfile();
    if (!TxBuildSaveSnapshot(*m_pSnapshot, m_pSavedProfile, m_pLevel, m_bWithLevelState, m_pPicture))
        m_pSnapshot.reset(); // the thread reports the failure
    m_bDone.store(0);
    m_nResult = 0;
    m_pThread = zelCreateThread(&CTxoSaveEngine::ThreadProc, this, true, false);
    if (m_pThread == nullptr)
        PostResult(0);
}

// Waits for the thread and takes note of the file it wrote.
void CTxoSaveEngine::FinishThread()
{
    if (m_pThread == nullptr)
        return;
    m_pThread->End();
    delete m_pThread;
    m_pThread = nullptr;
    CTxoPlayerProfile* profile = GetProfile();
    if (m_nResult == 1 && profile != nullptr && profile == m_pSavedProfile)
        profile->SetSavePath(m_strWritten);
    m_pSnapshot.reset();
    m_pSavedProfile = nullptr;
}

// --- the picture ---

void CTxoSaveEngine::CopyPicture(CZelVMaterial* picture)
{
    CZelVideoEngine* video = m_pGameEngine != nullptr ? m_pGameEngine->GetVideoEngine() : nullptr;
    CZelVTexture* texture = picture->GetTexture(0);
    if (video == nullptr || texture == nullptr)
        return;
    const ZELDWORD width = texture->GetWidth();
    const ZELDWORD height = texture->GetHeight();
    const ZELDWORD bits = texture->GetBpp();
    std::vector<std::uint8_t> pixels(std::size_t(height) * texture->GetRowBytes());
    texture->GetBits(pixels.data());
    ReleasePicture();
    m_pPicture = video->CreateMaterial(nullptr, nullptr, nullptr);
    if (m_pPicture != nullptr)
        m_pPicture->Load(width, height, bits, pixels.data(), 0, 0);
}

void CTxoSaveEngine::ReleasePicture()
{
    if (m_pPicture != nullptr)
        m_pPicture->Release();
    m_pPicture = nullptr;
}

// Draws the view twice and reads the second frame before it is presented: once presented, the
// back buffer's pixels are undefined.
void CTxoSaveEngine::DrawPicture()
{
    CZelVContext* context = m_pView != nullptr ? m_pView->GetVideoContext() : nullptr;
    CZelVideoEngine* video = m_pGameEngine != nullptr ? m_pGameEngine->GetVideoEngine() : nullptr;
    const int width = m_pView != nullptr ? m_pView->GetRenderWidth() : 0;
    const int height = m_pView != nullptr ? m_pView->GetRenderHeight() : 0;
    if (context == nullptr || video == nullptr || width <= 0 || height <= 0)
        return;
    std::vector<std::uint8_t> frame(std::size_t(width) * height * 4);
    std::vector<std::uint8_t> small(std::size_t(TX_SAVE_PICTURE_SIZE) * TX_SAVE_PICTURE_SIZE * kPictureBytesPerPixel);
    CZelConsole* console = m_pGameEngine->GetActiveConsole();
    for (int pass = 0; pass < kPictureFrames; ++pass)
    {
        context->BeginRender();
        context->Clear(kClearAllBuffers);
        m_pView->RenderSaveView(m_pLevel);
        context->EndRender();
        if (pass == kPictureFrames - 1)
            context->ReadFrameBuffer(0, 0, width, height, frame.data(), zelVideoNamespace::ZEL_PIXEL_BGR);
        if (console != nullptr)
            console->SendCmd(CZelString(kPresentCommand));
    }
    // The driver's scaling counts bits per pixel.
    context->ScalePixels(width, height, TX_SAVE_PICTURE_SIZE, TX_SAVE_PICTURE_SIZE, frame.data(), small.data(),
                         static_cast<long>(kPictureBits));
    ReleasePicture();
    m_pPicture = video->CreateMaterial(nullptr, nullptr, nullptr);
    if (m_pPicture != nullptr)
        m_pPicture->Load(TX_SAVE_PICTURE_SIZE, TX_SAVE_PICTURE_SIZE, kPictureBits, small.data(), 0, 0);
}
