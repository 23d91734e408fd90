// The material editor's working copy: the material changes only on OK and then exactly to what the
// editor shows; the title's "*", the Cancel question, the conversions of the General page, the
// shader pages' texts and presets, and the normal map.
#include <gtest/gtest.h>

#include <fstream>

#include "CMaterialEditorModel.h"
#include "CxImage.h"
#include "managers_fixture.h"
#include "zelTime.h"

using namespace editor;

namespace
{
// Each test opens an editor model over alpha, makes the handler calls a window's controls would
// make, and then compares up to three places: the working material inside the model, alpha itself,
// and the title or the message calls recorded by m_ui. Answers to a question are queued on m_ui
// before the call that asks it.
class MaterialEditor : public editortest::ManagersTest
{
protected:
    // An editor on alpha, filled as the window fills its controls.
    std::unique_ptr<CMaterialEditorModel> Open(CZelVMaterial* material, bool readOnly = false)
    {
        MaterialEditorServices services;
        services.engine = Engine();
        // The pack is handed over because the tests read its modified flag for alpha after Ok().
        services.templateSet = pack;
        auto model = std::make_unique<CMaterialEditorModel>(services);
        model->SetMaterial(material);
        model->SetReadOnly(readOnly);
        // The returned fields are dropped here; the call stands for the window reading them into
        // its controls. FinishFilling() follows, so what a test does after Open() counts as the
        // user's edits.
        model->GetGeneralFields();
        model->FinishFilling();
        return model;
    }
    std::string DefaultVertex(int type = 0) const
    {
        // The text is asked from the engine rather than written out here, so the expectations
        // follow whatever program the engine supplies for that type.
        return Engine()
            ->GetDefaultVertexShaderScript(static_cast<zelVideoNamespace::EDefaultShaderType>(type))
            .GetString();
    }
    std::string DefaultPixel(int type = 0) const
    {
        return Engine()
            ->GetDefaultPixelShaderScript(static_cast<zelVideoNamespace::EDefaultShaderType>(type))
            .GetString();
    }
};
} // namespace

TEST_F(MaterialEditor, OkAtOnceRewritesTheSameValuesStampsTheTextureAndMarksTheMaterial)
{
    // These values show both conversions: shininess 12.5 is displayed with two decimals as
    // "12.50", and the ambient alpha 0.75 as opacity 75.
    alpha->SetShininess(12.5f);
    alpha->SetAmbientColor({0.1f, 0.2f, 0.3f, 0.75f});
    // An old stamp makes the new one visible: after Ok() the date must be no earlier than the time
    // read just before it.
    alpha->GetTexture(0)->SetLastModifiedDate(1000);
    auto editor = Open(alpha);
    EXPECT_EQ("Material Editor - Alpha", editor->GetTitle());
    EXPECT_EQ("12.50", editor->GetGeneralFields().shininess);
    EXPECT_EQ(75, editor->GetGeneralFields().opacity);
    EXPECT_EQ("2 x 2", editor->GetSummarySize());
    // The model edits a separate object; the tests that compare alpha with the working material
    // depend on that.
    EXPECT_NE(alpha, editor->GetWorkingMaterial());
    const std::int64_t before = zelGetCurrentTime();
    editor->Ok();
    EXPECT_FLOAT_EQ(12.5f, alpha->GetShininess());
    EXPECT_FLOAT_EQ(0.75f, alpha->GetAmbientColor().a);
    EXPECT_FLOAT_EQ(0.2f, alpha->GetAmbientColor().g);
    EXPECT_GE(alpha->GetTexture(0)->GetLastModifiedDate(), before);
    EXPECT_EQ(1, pack->GetMaterialModifiedFlag(alpha->GetGUID()));
    EXPECT_EQ("", std::string(alpha->GetVertexShaderScript().GetString())) << "shaders off, default program";
}

TEST_F(MaterialEditor, ReadOnlyOkLeavesTheMaterialUntouchedAndTheTitleClean)
{
    alpha->GetTexture(0)->SetLastModifiedDate(1000);
    auto editor = Open(alpha, true);
    EXPECT_EQ("Material Editor (Read-Only) - Alpha", editor->GetTitle());
    // Read first so that the click below asks for the opposite value; clicking the value already
    // set would prove nothing.
    const int mipmapping = alpha->GetAllowMipmapping();
    editor->OnOpacityChanged("10");
    editor->OnMipmappingClicked(mipmapping == 0);
    EXPECT_EQ("Material Editor (Read-Only) - Alpha", editor->GetTitle());
    editor->Ok();
    EXPECT_FLOAT_EQ(1.0f, alpha->GetAmbientColor().a);
    EXPECT_EQ(mipmapping, alpha->GetAllowMipmapping());
    // The stamp must still be exactly 1000, so a read-only Ok() may not even rewrite equal values.
    EXPECT_EQ(1000, alpha->GetTexture(0)->GetLastModifiedDate());
    EXPECT_EQ(0, pack->GetMaterialModifiedFlag(alpha->GetGUID()));
}

TEST_F(MaterialEditor, NothingReachesTheMaterialUntilOk)
{
    auto editor = Open(alpha);
    editor->OnOpacityChanged("50");
    // The middle byte is green, so 0x0000FF00 must arrive as g = 1 and r = 0. The colour is set
    // after the opacity, and the diffuse alpha is still expected to be 0.5: choosing a colour
    // keeps the alpha.
    editor->SetColour(EMaterialColour::Diffuse, 0x0000FF00u);
    editor->OnModeChanged(2);
    EXPECT_FLOAT_EQ(1.0f, alpha->GetAmbientColor().a);
    EXPECT_EQ(zelVideoNamespace::EMaterialMode(0), alpha->GetMaterialMode());
    EXPECT_EQ("Material Editor - Alpha*", editor->GetTitle());
    editor->Ok();
    // One opacity field drives the alpha of all three colours: 50 becomes 0.5 in each.
    for (const Color4& colour : {alpha->GetAmbientColor(), alpha->GetDiffuseColor(), alpha->GetSpecularColor()})
        EXPECT_FLOAT_EQ(0.5f, colour.a);
    EXPECT_FLOAT_EQ(1.0f, alpha->GetDiffuseColor().g);
    EXPECT_FLOAT_EQ(0.0f, alpha->GetDiffuseColor().r);
    EXPECT_EQ(zelVideoNamespace::EMaterialMode(2), alpha->GetMaterialMode());
}

TEST_F(MaterialEditor, FieldConversions)
{
    // The same text goes to both fields, which convert it differently: shininess keeps fractions
    // and sign, while opacity takes the whole number and divides it by 100. So "12.5x" gives 12.5
    // and 12 / 100 = 0.12, "-20" gives -20 and an alpha held at 0, and "150" gives 150 and an
    // alpha held at 1. Text without a leading number counts as 0.
    struct Case
    {
        const char* text;
        float shininess;
        float alpha;
    };
    const Case cases[] = {
        // The engine keeps colour components within 0 to 1.
        {"abc", 0.0f, 0.0f}, {"12.5x", 12.5f, 0.12f}, {"-20", -20.0f, 0.0f}, {"150", 150.0f, 1.0f}, {"", 0.0f, 0.0f},
    };
    // One editor serves all cases, so each text must replace the result of the one before: the
    // empty text has to bring the alpha down from the 1 that "150" left.
    auto editor = Open(alpha);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        editor->OnShininessChanged(c.text);
        editor->OnOpacityChanged(c.text);
        EXPECT_FLOAT_EQ(c.shininess, editor->GetWorkingMaterial()->GetShininess());
        EXPECT_FLOAT_EQ(c.alpha, editor->GetWorkingMaterial()->GetSpecularColor().a);
    }
    // Unchecking "Alpha Transparency" disables the opacity field and keeps the alphas.
    editor->OnOpacityChanged("40");
    // The returned value tells whether the opacity field is to be enabled.
    EXPECT_FALSE(editor->OnAlphaTransparencyClicked(false));
    EXPECT_FLOAT_EQ(0.4f, editor->GetWorkingMaterial()->GetAmbientColor().a);
    EXPECT_TRUE(editor->OnAlphaTransparencyClicked(true));
}

TEST_F(MaterialEditor, ShaderTextsReachTheMaterialOnOkWithDefaultsStoredOnlyWhenEnabled)
{
    {
        // The three blocks share alpha, so their order matters: each editor opens on what the
        // previous Ok() stored.
        auto editor = Open(alpha);
        // The page shows the default program although the material's own script is empty, and with
        // shaders off Ok() leaves it empty.
        EXPECT_EQ(DefaultVertex(), editor->GetCodeText(EShaderPage::Vertex));
        editor->Ok();
        EXPECT_EQ("", std::string(alpha->GetVertexShaderScript().GetString()));
        EXPECT_EQ("", std::string(alpha->GetPixelShaderScript().GetString()));
    }
    {
        auto editor = Open(alpha);
        editor->OnEnableShadersClicked(true);
        editor->Ok();
        EXPECT_EQ(DefaultVertex(), std::string(alpha->GetVertexShaderScript().GetString()));
        EXPECT_EQ(DefaultPixel(), std::string(alpha->GetPixelShaderScript().GetString()));
    }
    {
        // Typed without Update: the working copy keeps the old program, OK takes the typed text.
        auto editor = Open(alpha);
        const std::string typed = "void main() { gl_FragColor = vec4(1.0); }\r\n";
        editor->SetCodeText(EShaderPage::Fragment, typed);
        EXPECT_EQ(DefaultPixel(), std::string(editor->GetWorkingMaterial()->GetPixelShaderScript().GetString()));
        editor->Ok();
        EXPECT_EQ(typed, std::string(alpha->GetPixelShaderScript().GetString()));
    }
}

TEST_F(MaterialEditor, ProgramsShadersFlagAndNormalMapLeaveTheTitleCleanAndCancelDoesNotAsk)
{
    auto editor = Open(alpha);
    editor->SetCodeText(EShaderPage::Vertex, "// mine");
    editor->ApplyPage(EShaderPage::Vertex);
    editor->OnEnableShadersClicked(true);
    editor->ResetNormalMap();
    EXPECT_EQ("Material Editor - Alpha", editor->GetTitle());
    EXPECT_TRUE(editor->ConfirmCancel());
    // No answer was queued, and none was needed: ConfirmCancel() returned true without a message.
    EXPECT_TRUE(m_ui->GetCalls().empty());
    EXPECT_EQ(0, alpha->GetEnableShaders()) << "Cancel discards them";

    // A real change asks; No keeps the editor open, Yes closes it.
    editor->OnMipmappingClicked(alpha->GetAllowMipmapping() == 0);
    EXPECT_EQ("Material Editor - Alpha*", editor->GetTitle());
    // One answer is queued per question. After No the change is still pending, so the second
    // ConfirmCancel() asks again, which makes the two calls counted below.
    m_ui->QueueMessageAnswer(EMsgAnswer::No);
    EXPECT_FALSE(editor->ConfirmCancel());
    m_ui->QueueMessageAnswer(EMsgAnswer::Yes);
    EXPECT_TRUE(editor->ConfirmCancel());
    ASSERT_EQ(2u, m_ui->GetCalls().size());
    EXPECT_EQ(kDiscardMaterialChanges, m_ui->GetCalls()[0].text);
    EXPECT_EQ(EMsgButtons::YesNo, m_ui->GetCalls()[0].style.buttons);
    EXPECT_EQ(EMsgIcon::Question, m_ui->GetCalls()[0].style.icon);
}

TEST_F(MaterialEditor, PresetsReplaceBothPagesAndApplyThem)
{
    auto editor = Open(alpha);
    editor->LoadShaderPreset(2); // "Perfect Mirror"
    EXPECT_EQ(DefaultVertex(2), editor->GetCodeText(EShaderPage::Vertex));
    EXPECT_EQ(DefaultPixel(2), editor->GetCodeText(EShaderPage::Fragment));
    EXPECT_EQ(DefaultPixel(2), std::string(editor->GetWorkingMaterial()->GetPixelShaderScript().GetString()));
    std::string vertex, fragment;
    // Loading the preset leaves one set of build messages, and taking it clears it, so the second
    // call returns false.
    EXPECT_TRUE(editor->TakeBuildMessages(vertex, fragment));
    EXPECT_FALSE(editor->TakeBuildMessages(vertex, fragment)) << "shown once per apply";
    // Applying a page again produces new messages even though its text has not changed.
    editor->ApplyPage(EShaderPage::Vertex);
    EXPECT_TRUE(editor->TakeBuildMessages(vertex, fragment));
}

TEST_F(MaterialEditor, AnUnreadableOrMissingNormalMapChangesNothing)
{
    CZelVMaterial* bump = MakeMaterial("Bump");
    // alpha starts with a map of its own, so a failed load can be told apart from one that clears
    // the map.
    alpha->SetNormalMap(bump->GetTexture(0));
    auto editor = Open(alpha);
    // Three ways to fail: a file of no bytes, one that stops after three bytes of the PNG
    // signature, and a path where no file exists.
    const std::filesystem::path empty = m_root / "empty.png", cut = m_root / "cut.png";
    std::ofstream(empty, std::ios::binary).flush();
    std::ofstream(cut, std::ios::binary) << "\x89PN";
    const std::string paths[] = {empty.string(), cut.string(), (m_root / "missing.png").string()};
    for (const std::string& path : paths)
    {
        SCOPED_TRACE(path);
        // Each failed load shows one message, hence an answer per path and three calls in the end.
        m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
        EXPECT_FALSE(editor->LoadNormalMap(path));
        EXPECT_EQ(bump->GetTexture(0), editor->GetWorkingMaterial()->GetNormalMap());
    }
    ASSERT_EQ(3u, m_ui->GetCalls().size());
    EXPECT_EQ(kNormalMapUnreadable, m_ui->GetCalls()[0].text);
    EXPECT_EQ(bump->GetTexture(0), alpha->GetNormalMap());

    // A picture that decodes replaces the working copy's map only; OK hands it to the material.
    const std::string picture = (m_root / "bump.bmp").string();
    ASSERT_TRUE(CxImage(8, 8, 24).Save(picture.c_str(), ZEL_IMAGE_FORMAT_BMP));
    ASSERT_TRUE(editor->LoadNormalMap(picture));
    // The pointer is kept to show that Ok() gives alpha this same texture object, not a copy.
    CZelVTexture* loaded = editor->GetWorkingMaterial()->GetNormalMap();
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(8u, loaded->GetWidth());
    EXPECT_EQ(bump->GetTexture(0), alpha->GetNormalMap());
    EXPECT_EQ("Material Editor - Alpha", editor->GetTitle()) << "the normal map is not a change the title shows";
    editor->Ok();
    EXPECT_EQ(loaded, alpha->GetNormalMap());
    // Released last, because bump's texture is still compared with alpha's map above.
    bump->Release();
}
