// The toolkit-free side of an editor viewport: its name, four pane cameras (core cameras, owned)
// and which of them is active, and the chunk it is saved as and read from in a level file
// (0x8000020E: one camera record per pane camera in list order, then the active index). The
// window side (layout, mouse input, drawing) is added by the view. Used on the interface thread.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "TxTypes.h"

class CTxCamera;
class CTxChunkSet;
class CTxObject;
class CTxStream;

namespace editor
{

constexpr ZELDWORD kChunkViewport = 0x8000020Eu;
constexpr ZELDWORD kChunkViewportActive = 0x80000211u;
constexpr int kPaneCameraCount = 4;
// The projection pane, active in a viewport of four cameras read without an active index.
constexpr int kProjectionPane = 3;

struct TxObjectRelease
{
    void operator()(CTxObject* object) const;
};
using ChunkSetPtr = std::unique_ptr<CTxChunkSet, TxObjectRelease>;

class CEditorViewport
{
public:
    // With the four default pane cameras ("Front", "Side", "Top", "Projection"), the last active.
    explicit CEditorViewport(const std::string& name);
    // Without cameras (what a viewport chunk is read into).
    CEditorViewport(const std::string& name, bool withoutCameras);
    ~CEditorViewport();
    CEditorViewport(const CEditorViewport&) = delete;
    CEditorViewport& operator=(const CEditorViewport&) = delete;

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }

    // The camera of a pane slot 0..3, null for an empty slot or outside.
    CTxCamera* GetCamera(int slot) const;
    // The number of cameras in the list (slots are filled from 0).
    int GetCameraCount() const;
    // Appends a camera to the first empty slot; false (camera destroyed) when all four are full.
    bool AddCamera(std::unique_ptr<CTxCamera> camera);
    void DeleteCameras();
    // Deletes the cameras and makes the four defaults, Projection active.
    void CreateDefaultCameras();

    // -1 without an active camera.
    int GetActiveIndex() const { return m_nActive; }
    CTxCamera* GetActiveCamera() const { return GetCamera(m_nActive); }
    // An index outside the camera list is ignored.
    void SetActiveIndex(int index);
    // Copies every camera's view into this viewport's cameras of the same slots.
    void CopyCamerasFrom(const CEditorViewport& source);

    // The viewport chunk: one record per camera, then the active index when there is one.
    ChunkSetPtr SaveCameras() const;
    // Reads the children of a viewport chunk whose data ends at stream position end: at most four
    // cameras (later ones skipped), the active index when it names a camera; without one a viewport
    // of four cameras shows the fourth. Missing camera values take the pane defaults. A child that
    // crosses end ends the reading with what came before it.
    static std::unique_ptr<CEditorViewport> Read(CTxStream& stream, ZELDWORD end, const std::string& name);

private:
    std::string m_Name;
    std::array<std::unique_ptr<CTxCamera>, kPaneCameraCount> m_Cameras;
    int m_nActive = -1;
};

// A pane camera as a camera record names it, with the defaults a record may leave out: type 0,
// solids style 2, centre and attitude 0, identity zoom, direction (0, -20, -100), 45 degrees,
// up (0, 1, 0).
std::unique_ptr<CTxCamera> MakePaneCamera(const std::string& name);

} // namespace editor
