// The checkpoint and soft-shadow preview windows' rules without their windows: the title, which
// objects the checkpoint preview draws, and the life of the render window each one draws into
// (made when the window opens, destroyed with it, made anew when the window is opened again).
// Interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CTxObject;

namespace editor
{

constexpr const char* kCheckpointPreviewCaption = "Checkpoint Preview";
constexpr const char* kSoftShadowPreviewCaption = "Soft Shadows";
constexpr const char* kCheckpointOrientationProperty = "Checkpoint Orientation";
constexpr std::size_t kPreviewTitleLength = 20;
// Checkpoint, hint, fly-by point and chase point.
constexpr std::uint32_t kCheckpointLikeHints = 0x100u | 0x800000u | 0x2000000u | 0x4000000u;
constexpr std::uint32_t kLightHint = 0x20u;

// The object's name when it has at most 20 characters, else its first 20 and "..."; the caption
// without an object (null name).
std::string PreviewTitle(const char* objectName, const char* caption);

// The checkpoint preview draws the level only for an object with one of the checkpoint bits and
// an orientation; anything else gives a cleared frame.
bool DrawsCheckpointView(CTxObject* object);

// The camera of a checkpoint-like object: the eye at the orientation's translation, looking at
// the checkpoint's centre, up as the orientation's inverse gives it. False (a cleared frame) for
// an object without the bits, without a 4 x 4 orientation, or that is no checkpoint.
struct CheckpointCamera
{
    float eye[3] = {};
    float target[3] = {};
    float up[3] = {};
};
bool GetCheckpointCamera(CTxObject* object, CheckpointCamera& camera);
constexpr float kCheckpointFieldOfView = 45.0f;
constexpr float kCheckpointNear = 1.0f;
constexpr float kCheckpointFar = 25000.0f;
constexpr std::uint32_t kCheckpointDrawFlags = 0x60009Fu;

// The render window of a preview: Open makes one when there is none, Close destroys it. The
// window kind is the caller's (a toolkit window); make and destroy are given at construction.
template <class Window>
class CPreviewRenderSlot
{
public:
    CPreviewRenderSlot(std::function<Window*()> make, std::function<void(Window*)> destroy)
        : m_Make(std::move(make)), m_Destroy(std::move(destroy))
    {
    }
    ~CPreviewRenderSlot() { Close(); }
    CPreviewRenderSlot(const CPreviewRenderSlot&) = delete;
    CPreviewRenderSlot& operator=(const CPreviewRenderSlot&) = delete;

    Window* Open()
    {
        if (m_pWindow == nullptr)
            m_pWindow = m_Make();
        return m_pWindow;
    }
    void Close()
    {
        if (m_pWindow != nullptr)
            m_Destroy(m_pWindow);
        m_pWindow = nullptr;
    }
    Window* Get() const { return m_pWindow; }

private:
    std::function<Window*()> m_Make;
    std::function<void(Window*)> m_Destroy;
    Window* m_pWindow = nullptr;
};

} // namespace editor
