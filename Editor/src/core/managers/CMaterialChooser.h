// The material chooser's rules without its window: the material palette it embeds (the sidebar's
// "Materials" palette) is reached through IMaterialPalette. OK answers the palette's selection,
// null when nothing is selected; Cancel, Escape, the close box, or a palette that cannot be made
// answer the material the caller started with. Interface thread only; materials are not owned.
#pragma once

#include <functional>

class CZelVMaterial;

namespace editor
{

constexpr const char* kMaterialChooserCaption = "Material Chooser";
constexpr const char* kMaterialListFailed = "An error has occured generating the material list";
// The chooser's client height below the palette, where its buttons sit.
constexpr int kChooserButtonStrip = 50;

class IMaterialPalette
{
public:
    virtual ~IMaterialPalette() = default;
    // Makes the palette's window inside the chooser; false when it cannot.
    virtual bool Create() = 0;
    virtual CZelVMaterial* GetSelectedMaterial() = 0;
};

class CMaterialChooser
{
public:
    // The result when the user cancels; nothing is selected in the palette by it.
    void SetMaterial(CZelVMaterial* material) { m_pChosen = material; }
    CZelVMaterial* GetMaterial() const { return m_pChosen; }

    // The window's start: false when the palette could not be made (the message has been shown
    // and the chooser must close as cancelled).
    bool OnInit(IMaterialPalette& palette);
    void OnOk(IMaterialPalette& palette) { m_pChosen = palette.GetSelectedMaterial(); }

private:
    CZelVMaterial* m_pChosen = nullptr;
};

// The editor module's PickMaterial: the chooser set to initial, run modally by run (which shows
// the window and calls OnInit and, on OK, OnOk), and its material whatever the run answered.
CZelVMaterial* PickMaterial(CZelVMaterial* initial, const std::function<void(CMaterialChooser&)>& run);

} // namespace editor
