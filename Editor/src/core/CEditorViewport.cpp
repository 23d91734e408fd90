#include "CEditorViewport.h"

#include <cstdint>

#include "TxCamera.h"
#include "TxChunkSet.h"
#include "TxStream.h"

namespace editor
{
namespace
{
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr float kDefaultPerspective = 45.0f;
constexpr EViewSolidsStyle kDefaultSolidsStyle = 2;
constexpr float kPaneDistance = 200.0f;

struct DefaultPane
{
    const char* name;
    VTriple direction;
};
constexpr DefaultPane kOrthographicPanes[] = {
    {"Front", {0, 0, -kPaneDistance}},
    {"Side", {-kPaneDistance, 0, 0}},
    {"Top", {0, -kPaneDistance, 0}},
};
} // namespace

void TxObjectRelease::operator()(CTxObject* object) const
{
    if (object != nullptr)
        object->Release();
}

std::unique_ptr<CTxCamera> MakePaneCamera(const std::string& name)
{
    auto camera = std::make_unique<CTxCamera>(CZelString(name.c_str()));
    camera->SetType(CAMERA_PERSPECTIVE);
    camera->SetViewSolidsStyle(kDefaultSolidsStyle);
    camera->SetCenter(VTriple{0, 0, 0}, 0);
    camera->SetAttitude(VTriple{0, 0, 0}, 0);
    camera->SetZoomMatrix(kIdentity);
    camera->SetDirection(VTriple{0, -20, -100}, 0);
    camera->SetPerspective(kDefaultPerspective);
    camera->SetUp(VTriple{0, 1, 0}, 1);
    return camera;
}

CEditorViewport::CEditorViewport(const std::string& name) : m_Name(name)
{
    CreateDefaultCameras();
}

CEditorViewport::CEditorViewport(const std::string& name, bool) : m_Name(name) {}

CEditorViewport::~CEditorViewport() = default;

CTxCamera* CEditorViewport::GetCamera(int slot) const
{
    if (slot < 0 || slot >= kPaneCameraCount)
        return nullptr;
    return m_Cameras[static_cast<std::size_t>(slot)].get();
}

int CEditorViewport::GetCameraCount() const
{
    int count = 0;
    while (count < kPaneCameraCount && m_Cameras[static_cast<std::size_t>(count)] != nullptr)
        ++count;
    return count;
}

bool CEditorViewport::AddCamera(std::unique_ptr<CTxCamera> camera)
{
    const int count = GetCameraCount();
    if (count >= kPaneCameraCount || camera == nullptr)
        return false;
    m_Cameras[static_cast<std::size_t>(count)] = std::move(camera);
    return true;
}

void CEditorViewport::DeleteCameras()
{
    for (auto& camera : m_Cameras)
        camera.reset();
    m_nActive = -1;
}

void CEditorViewport::CreateDefaultCameras()
{
    DeleteCameras();
    for (const DefaultPane& pane : kOrthographicPanes)
    {
        auto camera = MakePaneCamera(pane.name);
        camera->SetType(CAMERA_ORTHOGRAPHIC);
        camera->SetViewSolidsStyle(0);
        camera->SetDirection(pane.direction, 0);
        camera->SetUp(camera->GetUp(), 1);
        AddCamera(std::move(camera));
    }
    AddCamera(MakePaneCamera("Projection"));
    m_nActive = kProjectionPane;
}

void CEditorViewport::SetActiveIndex(int index)
{
    if (index >= 0 && index < GetCameraCount())
        m_nActive = index;
}

void CEditorViewport::CopyCamerasFrom(const CEditorViewport& source)
{
    for (int slot = 0; slot < kPaneCameraCount; ++slot)
    {
        CTxCamera* from = source.GetCamera(slot);
        CTxCamera* to = GetCamera(slot);
        if (from != nullptr && to != nullptr)
            from->Copy(*to);
    }
}

ChunkSetPtr CEditorViewport::SaveCameras() const
{
    ChunkSetPtr chunk(new CTxChunkSet(m_Name.c_str(), kChunkViewport));
    const int count = GetCameraCount();
    for (int slot = 0; slot < count; ++slot)
    {
        ChunkSetPtr camera(m_Cameras[static_cast<std::size_t>(slot)]->Save());
        chunk->Append(camera.get());
    }
    if (m_nActive >= 0 && m_nActive < count)
    {
        const std::int32_t index = m_nActive;
        chunk->Append(sizeof(index), kChunkViewportActive, "", TXVAR_LONG, &index);
    }
    return chunk;
}

std::unique_ptr<CEditorViewport> CEditorViewport::Read(CTxStream& stream, ZELDWORD end, const std::string& name)
{
    auto viewport = std::make_unique<CEditorViewport>(name, true);
    bool indexRead = false;
    while (stream.GetTotalBytesProcessed() < end && stream.ReadChunkHeader() != 0)
    {
        const ZELDWORD start = stream.GetTotalBytesProcessed();
        const ZELDWORD size = stream.GetInputChunkDataSize();
        if (size > end - start)
            break; // a child crossing the chunk's end: keep what came before it
        const ZELDWORD childEnd = start + size;
        const ZELDWORD tag = stream.GetInputChunkTag();
        if (tag == TX_CHUNK_CAMERA && viewport->GetCameraCount() < kPaneCameraCount)
        {
            auto camera = MakePaneCamera(stream.GetInputChunkName());
            TxReadCameraRecord(camera.get(), &stream, childEnd);
            camera->SetUp(camera->GetUp(), 1);
            viewport->AddCamera(std::move(camera));
        }
        else if (tag == kChunkViewportActive && size == sizeof(std::int32_t))
        {
            std::int32_t index = -1;
            stream.ReadChunkData(&index);
            indexRead = true;
            viewport->SetActiveIndex(index);
        }
        const ZELDWORD at = stream.GetTotalBytesProcessed();
        if (at > childEnd)
            break;
        if (at < childEnd)
            stream.FastForward(childEnd - at);
        if (stream.GetTotalBytesProcessed() != childEnd)
            break;
    }
    if (!indexRead && viewport->GetCameraCount() == kPaneCameraCount)
        viewport->SetActiveIndex(kProjectionPane);
    return viewport;
}

} // namespace editor
