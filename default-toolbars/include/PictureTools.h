// Two further tools of the level-editing "Dominoes" toolbar: CDominoPicture places a block of
// dominoes that shows a picture once it has toppled (its size asked in a small dialog, turned by a
// right drag, placed with a left click, one block per selection), and CToppleConnect links or
// unlinks the topple path between two clicked dominoes. Interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "StockToolBase.h"

class CTxDomino;

namespace stockbars
{

// The block's size is limited to this many dominoes each way.
constexpr std::uint32_t kMaxPictureSide = 200;
// The editor's cursor of the topple-link tool.
constexpr ETXEditorCursorType kToppleCursor = 10;

// The logic of the "Domino Picture" dialog: the values it shows and what OK does with the texts
// typed. A dimension of 0 stays stored (and shown next time) but closes the dialog as cancelled.
class CPictureSizeDialog
{
public:
    std::uint32_t GetWidth() const { return m_nWidth; }
    std::uint32_t GetHeight() const { return m_nHeight; }
    // The texts the edit fields show: the stored numbers.
    std::string GetWidthText() const { return std::to_string(m_nWidth); }
    std::string GetHeightText() const { return std::to_string(m_nHeight); }
    // OK with these texts (text that is no number reads 0): stores both; true when both are
    // non-zero (each then limited to kMaxPictureSide), false when the dialog ends as cancelled.
    bool Confirm(const std::string& widthText, const std::string& heightText);
    // The dialog's labels.
    static constexpr const char* kWidthLabel = "Picture Width (# of rows of dominoes)";
    static constexpr const char* kHeightLabel = "Picture Height (# dominoes per row)";

private:
    std::uint32_t m_nWidth = 20;
    std::uint32_t m_nHeight = 20;
};

class CDominoPicture : public CTxButton
{
public:
    // Shows the dialog modally over parent with the current material's name; answers 1 for OK
    // (the sizes confirmed into the dialog object), 0 for cancel.
    using DialogRunner = std::function<int(CPictureSizeDialog& dialog, const char* materialName, ZELHWND parent)>;

    CDominoPicture();

    // Without a runner the two sizes are asked with the editor's text prompt.
    void SetDialogRunner(DialogRunner runner) { m_Runner = std::move(runner); }
    const CPictureSizeDialog& GetDialog() const { return m_Dialog; }
    bool HasPreview() const { return m_pPreviewModel != nullptr; }
    void GetPlacementMatrix(float out[16]) const;

    void Editor_SetWorldPosition(float x, float y, float z) override;
    void Editor_SetWorldPosition(const VTriple& position) override;
    void Render() override;
    ETxCmdResult OnCursorOn(const VDouble& position, VTriple* worldPoint) override;
    void Editor_OnUpdateStatusBar(char* buffer, std::int32_t size, int* handled) override;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    void OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;

private:
    int RunDialog();
    void FreePreview();

    CPictureSizeDialog m_Dialog;
    DialogRunner m_Runner;
    float m_DragRotation[16];
    float m_Orientation[16];
    float m_fDragAngle = 0.0f;
    float m_fCommittedAngle = 0.0f;
};

class CToppleConnect : public CTxButton
{
public:
    CToppleConnect();
    // Releases the anchor.
    ~CToppleConnect() override;

    // The domino the next click links to; null when none. The tool holds a reference on it, so
    // an anchor taken out of the level meanwhile stays valid until it is cleared.
    CTxDomino* GetAnchor() const { return m_pAnchor; }

    void Render() override;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;

private:
    void SetAnchor(CTxDomino* domino);

    CTxDomino* m_pAnchor = nullptr; // one reference
};

} // namespace stockbars
