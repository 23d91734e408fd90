// The tool button's defaults: its fields at first, the mouse hooks' camera locks and the right
// click that drops the tool, the width rules, and the preview model built by AddPolygon.
#include <cmath>
#include <vector>

#include "TxCamera.h"
#include "TxMaterial.h"
#include "TxSubdivision.h"
#include "editor_fixture.h"
#include "zelVModel.h"

// The editor's own headers declare the input values again, as plain ints, beside the core's.
typedef int ETxCmdResult;
typedef int ETXPlatform;

namespace
{
constexpr std::uint32_t kRefused = 0xFFFFFFFFu;

// A viewport tool of the editor: a button that hands the release of a drag to the view's camera
// and answers with the camera's answer.
class ViewDragButton : public CTxButton
{
public:
    explicit ViewDragButton(CTxCamera& view) : m_View(view) {}
    ETxCmdResult OnCursorOff(ETXPlatform) override { return m_View.OnViewPrimaryBtnUp(0, 0); }

private:
    CTxCamera& m_View;
};

// A button that keeps what reaches its vertex form of AddPolygon instead of building.
class CapturingButton : public CTxButton
{
public:
    using CTxButton::AddPolygon;
    std::uint32_t AddPolygon(std::uint32_t count, TXVtx3* vertices, std::uint32_t indexCount, unsigned short* indices,
                             CTxModelSubdivisionInfo* info) override
    {
        seen.assign(vertices, vertices + count);
        seenIndices.assign(indices, indices + indexCount);
        seenInfo = info;
        return 77;
    }
    std::vector<TXVtx3> seen;
    std::vector<unsigned short> seenIndices;
    CTxModelSubdivisionInfo* seenInfo = nullptr;
};

// A button that shows its preview model.
class PreviewButton : public CTxButton
{
public:
    void* Model() const { return m_pPreviewModel; }
};

TXVtx3 Vertex(float x, float y, float z)
{
    return TXVtx3{{x, y, z}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}};
}
} // namespace

TEST_F(EditorTest, AButtonStartsWithTheDefaultsEveryToolInherits)
{
    CTxButton* button = new CTxButton();
    EXPECT_EQ(32, button->GetWidth());
    EXPECT_EQ(TXCURSOR_ARROW, button->Editor_GetDefaultCursor());
    EXPECT_EQ(nullptr, button->GetImage());
    EXPECT_EQ(video, button->GetVideoModule());
    const VTriple at = button->Editor_GetWorldPosition();
    EXPECT_EQ(0.0f, at.x + at.y + at.z);
    EXPECT_STREQ("", button->GetToolTip().GetString());
    EXPECT_STREQ("", button->GetHtmlHelpLocation().GetString());
    EXPECT_EQ(1, button->Editor_OnSelectedFromToolbar());
    EXPECT_EQ(0, button->OnCursorOff(0));
    int handled = 5;
    char status[16] = "untouched";
    button->Editor_OnUpdateStatusBar(status, sizeof(status), &handled);
    EXPECT_EQ(0, handled);
    EXPECT_STREQ("untouched", status);

    button->SetToolTip("Place a domino");
    EXPECT_STREQ("Place a domino", button->GetToolTip().GetString());
    button->Editor_SetWorldPosition(1, 2, 3);
    EXPECT_EQ(2.0f, button->Editor_GetWorldPosition().y);
    button->Editor_SetWorldPosition(VTriple{4, 5, 6});
    EXPECT_EQ(6.0f, button->Editor_GetWorldPosition().z);

    // The cursor entering a view refreshes the editor's views once it has a module.
    EXPECT_EQ(0, button->OnCursorOn(VDouble{0.1f, 0.2f}, nullptr));
    button->SetEditorModule(&editor);
    EXPECT_EQ(0, button->OnCursorOn(VDouble{0.1f, 0.2f}, nullptr));
    EXPECT_EQ(std::vector<std::string>{"refresh"}, editor.calls);
    button->Release();
}

// The ground plane is what a tool places on before the editor names another.
// The camera's and the buttons' hooks answer in one type, so a tool can pass a view's answer on.
TEST_F(EditorTest, AViewToolAnswersWithItsCamerasAnswer)
{
    CTxCamera view("View");
    ViewDragButton* button = new ViewDragButton(view);
    EXPECT_EQ(TXCMD_OK, button->OnCursorOff(0));
    button->Release();
}

TEST_F(EditorTest, TheObjectPlaneStartsAsTheGroundPlane)
{
    class PlaneButton : public CTxButton
    {
    public:
        Plane4 Plane() const { return m_WorldPlane; }
    };
    PlaneButton* button = new PlaneButton();
    const Plane4 ground = button->Plane();
    EXPECT_EQ(0.0f, ground.a);
    EXPECT_EQ(1.0f, ground.b);
    EXPECT_EQ(0.0f, ground.c);
    EXPECT_EQ(0.0f, ground.d);
    button->Editor_SetWorldObjectPlane(Plane4{1, 0, 0, -2});
    EXPECT_EQ(-2.0f, button->Plane().d);
    button->Release();
}

TEST_F(EditorTest, MouseHooksLockTheCameraAndARightClickInPlaceDropsTheTool)
{
    struct Event
    {
        bool down;
        ETXCmd button;
        VDouble at;
    };
    struct Case
    {
        const char* name;
        std::vector<Event> events;
        std::vector<std::string> calls;
    };
    const VDouble p{0.5f, 0.25f};
    const std::vector<Case> cases = {
        {"left drag", {{true, TXCMD_LEFT, p}, {false, TXCMD_LEFT, {0.9f, 0.9f}}}, {"lock", "unlock"}},
        {"middle button", {{true, TXCMD_MIDDLE, p}, {false, TXCMD_MIDDLE, p}}, {}},
        {"right click in place", {{true, TXCMD_RIGHT, p}, {false, TXCMD_RIGHT, p}}, {"lock", "unlock", "tool null"}},
        {"right release just inside 0.01",
         {{true, TXCMD_RIGHT, p}, {false, TXCMD_RIGHT, {p.x + 0.005f, p.y - 0.005f}}},
         {"lock", "unlock", "tool null"}},
        {"right release 0.02 away",
         {{true, TXCMD_RIGHT, p}, {false, TXCMD_RIGHT, {p.x + 0.02f, p.y}}},
         {"lock", "unlock"}},
        {"right release 0.02 away in y",
         {{true, TXCMD_RIGHT, p}, {false, TXCMD_RIGHT, {p.x, p.y + 0.02f}}},
         {"lock", "unlock"}},
        {"right click with the left held",
         {{true, TXCMD_LEFT, p}, {true, TXCMD_RIGHT, p}, {false, TXCMD_RIGHT, p}},
         {"lock", "lock", "unlock"}},
        {"right click after the left was let go",
         {{true, TXCMD_LEFT, p}, {false, TXCMD_LEFT, p}, {true, TXCMD_RIGHT, p}, {false, TXCMD_RIGHT, p}},
         {"lock", "unlock", "lock", "unlock", "tool null"}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        CTxButton* button = new CTxButton();
        RecordingEditor host;
        button->SetEditorModule(&host);
        for (const Event& event : row.events)
        {
            if (event.down)
                button->OnBtnDown(event.button, event.at, nullptr);
            else
                button->OnBtnUp(event.button, event.at, nullptr);
        }
        EXPECT_EQ(row.calls, host.calls);
        button->Release();
    }
}

TEST_F(EditorTest, WidthIgnoresNegativesAndEveryWidthOnceThereIsAnImage)
{
    CTxButton* button = new CTxButton();
    button->SetWidth(-5);
    EXPECT_EQ(32, button->GetWidth());
    button->SetWidth(64);
    EXPECT_EQ(64, button->GetWidth());
    button->SetWidth(0);
    EXPECT_EQ(0, button->GetWidth());

    CTxMaterial* image = new CTxMaterial();
    button->LoadImageA(image);
    EXPECT_EQ(image, button->GetImage());
    EXPECT_EQ(2, image->GetRefCount()) << "the button keeps one reference";
    button->SetWidth(48);
    EXPECT_EQ(0, button->GetWidth());
    button->Release();
    EXPECT_EQ(1, image->GetRefCount()) << "and gives it back with itself";
    image->Release();
}

TEST_F(EditorTest, AddPolygonRefusesBadInputWithoutMakingAModel)
{
    CTxButton* button = new CTxButton();
    std::vector<TXVtx3> vertices = {Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 0)};
    unsigned short indices[3] = {0, 1, 2};
    struct Case
    {
        const char* name;
        std::uint32_t count;
        TXVtx3* vertices;
        std::uint32_t indexCount;
        unsigned short* indices;
    };
    const Case cases[] = {
        {"no vertices", 0, vertices.data(), 3, indices},
        {"null vertices", 3, nullptr, 0, nullptr},
        {"an index count without indices", 3, vertices.data(), 3, nullptr},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(kRefused, button->AddPolygon(row.count, row.vertices, row.indexCount, row.indices, nullptr));
    }
    EXPECT_EQ(0, video->modelsMade);
    button->Release();
    EXPECT_TRUE(video->freed.empty()) << "no preview model was made";
}

TEST_F(EditorTest, ThePreviewModelIsMadeOnceNamedAfterTheButtonAndFreedWithIt)
{
    PreviewButton* button = new PreviewButton();
    button->SetName("Ghost");
    // Six vertices; the indices name the first three and the record's delta moves them to the
    // last three, in a copy.
    std::vector<TXVtx3> vertices = {Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 0),
                                    Vertex(5, 5, 0), Vertex(7, 5, 0), Vertex(5, 8, 0)};
    unsigned short indices[3] = {0, 1, 2};
    CTxModelSubdivisionInfo info;
    info.SetIndexDelta(3);
    ASSERT_EQ(0u, button->AddPolygon(6, vertices.data(), 3, indices, &info));
    EXPECT_EQ(0, indices[2] - 2) << "the caller's indices are untouched";
    ASSERT_EQ(1, video->modelsMade);
    EXPECT_EQ(0u, button->AddPolygon(3, vertices.data(), 0, nullptr, nullptr));
    EXPECT_EQ(1, video->modelsMade) << "the second call reuses the model";

    // The first call's triangle lies over the last three vertices.
    void* model = button->Model();
    ASSERT_NE(nullptr, model);
    auto* engineModel = static_cast<CZelVModel*>(model);
    VTriple low{}, high{};
    ASSERT_EQ(1, engineModel->GetBounds("Ghost", low, high));
    EXPECT_EQ(0.0f, low.x) << "the second call's triangle starts at the origin";
    EXPECT_EQ(7.0f, high.x);
    EXPECT_EQ(8.0f, high.y);

    // The host installs another module meanwhile: the model still goes back through the first.
    video->AddRef();
    TumbleMgr_SetVideoModule(nullptr);
    const int references = video->GetRefCount();
    button->Release();
    ASSERT_EQ(1u, video->freed.size());
    EXPECT_EQ(model, video->freed[0]);
    EXPECT_EQ(references - 1, video->GetRefCount()) << "the button gave back its reference";
    TumbleMgr_SetVideoModule(video);
    video->Release();
}

TEST_F(EditorTest, TheRecordFormTransformsPositionsNormalsAndTextureCoordinates)
{
    CapturingButton* button = new CapturingButton();
    EXPECT_EQ(0u, button->AddPolygon(nullptr));
    CTxModelSubdivisionInfo empty;
    EXPECT_EQ(0u, button->AddPolygon(&empty));
    EXPECT_TRUE(button->seen.empty());

    const VTriple positions[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const VTriple normals[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The third coordinate gives w = 0 under the texture matrix below.
    const VDouble texCoords[3] = {{0.5f, 0.25f}, {1, 1}, {-1, 0}};
    const Color4 colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}};
    const ZELWORD indices[3] = {2, 1, 0};
    CTxModelSubdivisionInfo info;
    info.SetDeleteVertices(1); // the record owns the copies below
    info.SetVertexCount(3);
    info.SetIndexCount(3);
    info.SetVertices(positions, 3);
    info.SetNormals(normals, 3);
    info.SetTexVerts(texCoords, 3);
    info.SetColors(colours, 3);
    info.SetIndices(indices, 3);
    // Model: scale 2 then move by (10, 20, 30). Normals: swap x and y. Texture: u' = u + 1 and
    // v' = 2v over w = u + 1.
    const float model[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 20, 30, 1};
    const float normal[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float texture[16] = {1, 0, 0, 1, 0, 2, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    info.SetModelMatrix(model);
    info.SetNormalMatrix(normal);
    info.SetTextureMatrix(texture, 0);

    EXPECT_EQ(77u, button->AddPolygon(&info)) << "the vertex form's answer comes back";
    ASSERT_EQ(3u, button->seen.size());
    EXPECT_EQ(&info, button->seenInfo);
    EXPECT_EQ((std::vector<unsigned short>{2, 1, 0}), button->seenIndices);
    const TXVtx3& a = button->seen[0];
    EXPECT_EQ(12.0f, a.pos.x);
    EXPECT_EQ(20.0f, a.pos.y);
    EXPECT_EQ(32.0f, button->seen[2].pos.z);
    EXPECT_EQ(1.0f, a.normal.y);
    EXPECT_EQ(0.0f, a.normal.x);
    // (0.5, 0.25): w = 1.5, u' = 1.5 / 1.5, v' = 0.5 / 1.5.
    EXPECT_NEAR(1.0f, a.u, 1e-6);
    EXPECT_NEAR(1.0f / 3.0f, a.v, 1e-6);
    const TXVtx3& c = button->seen[2];
    EXPECT_EQ(0.0f, c.u) << "w = 0 gives (0, 0)";
    EXPECT_EQ(0.0f, c.v);
    EXPECT_EQ(0.5f, c.color.a);
    EXPECT_EQ(1.0f, c.color.b);
    button->Release();
}
