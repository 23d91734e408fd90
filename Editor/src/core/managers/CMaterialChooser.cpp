/*
 * Runs one modal pick with the starting material preset as its result, so a cancel or a failed
 * palette hands the caller's own material back.
 */
#include "CMaterialChooser.h"

#include "IEditorUi.h"

namespace editor
{

bool CMaterialChooser::OnInit(IMaterialPalette& palette)
{
    if (palette.Create())
        return true;
    GetEditorUi().MessageBox(kMaterialListFailed, kMaterialChooserCaption, {EMsgButtons::Ok, EMsgIcon::None});
    return false;
}

CZelVMaterial* PickMaterial(CZelVMaterial* initial, const std::function<void(CMaterialChooser&)>& run)
{
    CMaterialChooser chooser;
    chooser.SetMaterial(initial);
    run(chooser);
    return chooser.GetMaterial();
}

} // namespace editor
