// The level editor's tool buttons and the toolbars that group them.
//
// Every editor tool (and every tool of a toolbar plug-in) derives from CTxButton and inherits its
// defaults: the mouse hooks lock the editor camera while a button other than the middle one is
// held (dragging works the tool, not the camera), a right click released where it was pressed
// drops the current tool, the toolbar width is 32 pixels until an image rules it, and a private
// preview model, made on the first AddPolygon, holds the ghost of what the tool is about to place.
// The editor sets the world position, object and plane under the cursor before it calls the
// input hooks, and installs its module (SetEditorModule) before input reaches the button.
//
// A CTxToolbar lists buttons in display order without holding references on them; its owner
// removes and releases them before it releases the toolbar. Buttons and toolbars are used by the
// editor's interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "TxEditorInput.h"
#include "TxObject.h"
#include "TxVideoModule.h"
#include "zelMathTypes.h"
#include "zelString.h"

class CTxEditorModule;
class CTxMaterial;
class CTxModelSubdivisionInfo;
class CTxWorldObject;

// The toolbars' user interfaces (GetSupportedUIs).
constexpr std::uint32_t TXUI_LEVEL_EDITING = 1;
constexpr std::uint32_t TXUI_TEMPLATE_EDITING = 2;

class TX_API CTxButton : public CTxObject
{
public:
    // An empty button over the video and audio modules installed now: width 32, the arrow
    // cursor, the ground plane (0, 1, 0, 0), no image, no editor module, no preview model.
    CTxButton();
    // Frees the preview model through the video module, then releases the module and the image.
    ~CTxButton() override;

    virtual VTriple Editor_GetWorldPosition();
    virtual void Editor_SetWorldPosition(float x, float y, float z);
    virtual void Editor_SetWorldPosition(const VTriple& position);
    // No reference is taken.
    virtual void Editor_SetWorldObject(CTxWorldObject* object);
    virtual void Editor_SetWorldObjectPlane(const Plane4& plane);
    // Not referenced: the editor's module outlives its tools.
    virtual void SetEditorModule(CTxEditorModule* module);
    virtual void Render();
    virtual void RenderOverlay();
    // Refreshes the editor's views; 0.
    virtual ETxCmdResult OnCursorOn(const VDouble& position, VTriple* worldPoint);
    virtual ETxCmdResult OnCursorOff(ETXPlatform platform);
    virtual void SetToolTip(const char* text);
    virtual CZelString GetHtmlHelpLocation();
    // The base writes nothing and sets *handled to 0: the editor writes its own status.
    virtual void Editor_OnUpdateStatusBar(char* buffer, std::int32_t size, int* handled);
    virtual void Editor_OnTimer(std::uint32_t timerId);
    virtual void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint);
    virtual void OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint);
    virtual std::int32_t GetWidth();
    // A negative width is ignored, and so is every width once the button has an image.
    virtual void SetWidth(std::int32_t width);
    virtual ETXEditorCursorType Editor_GetDefaultCursor();
    // 1: the tool stays selected.
    virtual ETXEditorToolbarResult Editor_OnSelectedFromToolbar();
    virtual void Editor_OnUnselectedFromToolbar();
    // The record's vertices moved by its model, normal and first texture matrices, then the form
    // below with its indices. 0 for a null record or one without vertices.
    virtual std::uint32_t AddPolygon(CTxModelSubdivisionInfo* info);
    // Appends triangles to the preview model (made on first use) in the render state the record
    // describes (the default record's for null), its index delta added to a copy of the indices;
    // the part is named after the button. 0, or 0xFFFFFFFF for no vertices, indices missing for
    // an index count, or no preview model.
    virtual std::uint32_t AddPolygon(std::uint32_t vertexCount, TXVtx3* vertices, std::uint32_t indexCount,
                                     unsigned short* indices, CTxModelSubdivisionInfo* info);
    virtual void OnChar(std::uint32_t character);

    CZelString GetToolTip() const { return m_ToolTip; }
    // No reference added.
    CTxMaterial* GetImage() const { return m_pImage; }
    // The material becomes the image with one reference (the one before is released).
    void LoadImageA(CTxMaterial* material);
    CTxVideoModule* GetVideoModule() const { return m_pVideo; }

protected:
    int m_bLeftDown = 0;
    VDouble m_LeftDownAt{0.0f, 0.0f};
    int m_bRightDown = 0;
    VDouble m_RightDownAt{0.0f, 0.0f};
    CZelString m_ToolTip;
    CZelString m_HelpLocation;            // set by the derived tool
    CTxMaterial* m_pImage = nullptr;      // one reference
    CTxEditorModule* m_pEditor = nullptr; // not referenced
    CTxVideoModule* m_pVideo = nullptr;   // installed when the button was made; one reference
    void* m_pAudio = nullptr;             // likewise
    std::int32_t m_nWidth = 32;
    ETXEditorCursorType m_eDefaultCursor = TXCURSOR_ARROW;
    VTriple m_WorldPosition{0.0f, 0.0f, 0.0f};
    CTxWorldObject* m_pWorldObject = nullptr; // not referenced
    Plane4 m_WorldPlane{0.0f, 1.0f, 0.0f, 0.0f};
    void* m_pPreviewModel = nullptr; // a video model, freed with the button
};

// A tool button with nothing of its own, for tools that derive from it.
class TX_API CTxMorphButton : public CTxButton
{
};

class TX_API CTxToolbar : public CTxObject
{
public:
    // No buttons; the caption becomes the name (null leaves it empty).
    CTxToolbar(const char* caption, std::uint32_t supportedUIs);
    // Frees the list, not the buttons.
    ~CTxToolbar() override;

    virtual std::uint32_t GetSupportedUIs();
    // A new plain button of that width added at the position; its owner releases it with the
    // other buttons.
    virtual void AddEmptySpace(std::int32_t width, std::int32_t position);
    // Inserted at the position (later buttons move one place on); a negative position or one past
    // the end appends. Null is ignored. No reference is taken.
    virtual void AddButton(CTxButton* button, std::int32_t position);
    // Takes the button out and answers it without releasing it; null for a bad index.
    virtual CTxButton* RemoveButton(std::int32_t index);
    virtual std::int32_t GetButtonCount();
    // Null outside 0 to count - 1.
    virtual CTxButton* GetButton(std::int32_t index);

private:
    std::uint32_t m_nSupportedUIs;
    std::vector<CTxButton*> m_Buttons; // display order, not referenced
};
