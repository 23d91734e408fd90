/*
 * Builds the camera control page, with two speed sliders and two axis inversion boxes, and
 * exchanges their values with the "Controls" configuration section. The constructor creates the
 * controls, Load sets them from the configuration and Save writes them back. Nothing is previewed:
 * the controls are created with command -1 and their values are read only in Save, so leaving
 * without saving has nothing to undo here.
 */
#include <cstdio>
#include <cstdlib>

#include "TxoOptionsPage.h"
#include "zelConfig.h"

namespace
{
constexpr const char* kSection = "Controls";
constexpr float kMinSpeed = 0.25f;
constexpr float kMaxSpeed = 5.0f;
// Quarter steps are exact in binary floating point, so values such as 1.25 or 4.75 are written and
// read back without drift.
constexpr float kSpeedStep = 0.25f;

const char* const kRotationHelp = "This option controls how quickly the camera rotates in the game when you move your "
                                  "mouse\nwhile holding down the right mouse button.";
const char* const kPanningHelp = "This option controls how quickly the camera pans in the game when you move your "
                                 "mouse\nwhile holding down the middle mouse button, or both the left and right mouse "
                                 "buttons.";
const char* const kInvertYHelp = "When this option is enabled, the camera's up and down movements\nwill be reversed "
                                 "when you rotate the camera.";
const char* const kInvertXHelp = "When this option is enabled, the camera's left and right movements\nwill be "
                                 "reversed when you rotate the camera.";

// A caption takes the row from the page's left edge up to just before its slider or check box.
constexpr float kCaptionLeft = -0.95f;
constexpr float kCaptionRight = -0.42f;

// Speeds are kept as text because they have fractions, which the DWORD entries used for the
// switches cannot hold. 1.5 is written as "1.5" and 2.0 as "2".
void WriteSpeed(const char* key, float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    zelWriteUserConfigString(kSection, key, text);
}
} // namespace

CTxoControlOptions::CTxoControlOptions(CZelGameModule* screen, CTxoButtonWnd* tab) : CTxoOptionsPage(screen, tab)
{
    AddCaption("Camera Rotation Speed", VRectangle{kCaptionLeft, 0.8f, kCaptionRight, 0.9f}, kRotationHelp);
    m_pRotation = AddSlider(VRectangle{-0.4f, 0.8f, 0.2f, 0.9f}, kRotationHelp, kMinSpeed, kMaxSpeed, kSpeedStep, -1);
    // Matches the default that Load uses for a missing key, so the slider shows normal speed even
    // before Load runs.
    m_pRotation->SetValue(1.0f);
    AddCaption("Panning Speed", VRectangle{kCaptionLeft, 0.6f, kCaptionRight, 0.7f}, kPanningHelp);
    m_pPanning = AddSlider(VRectangle{-0.4f, 0.6f, 0.2f, 0.7f}, kPanningHelp, kMinSpeed, kMaxSpeed, kSpeedStep, -1);
    m_pPanning->SetValue(1.0f);
    AddCaption("Invert Camera Y-Axis", VRectangle{kCaptionLeft, 0.4f, kCaptionRight, 0.5f}, kInvertYHelp);
    m_pInvertY = AddCheckbox(VRectangle{-0.4f, 0.4f, -0.34f, 0.5f}, kInvertYHelp, -1);
    AddCaption("Invert Camera X-Axis", VRectangle{kCaptionLeft, 0.2f, kCaptionRight, 0.3f}, kInvertXHelp);
    m_pInvertX = AddCheckbox(VRectangle{-0.4f, 0.2f, -0.34f, 0.3f}, kInvertXHelp, -1);
}

void CTxoControlOptions::Load()
{
    // The default "1" covers a missing key only; atof turns text that is no number into 0.
    m_pRotation->SetValue(static_cast<float>(std::atof(zelReadUserConfigString(kSection, "CameraRotationSpeed", "1"))));
    m_pPanning->SetValue(static_cast<float>(std::atof(zelReadUserConfigString(kSection, "PanningSpeed", "1"))));
    m_pInvertY->SetCheck(zelReadUserConfigDWord(kSection, "InvertCameraYAxis", 0) != 0);
    // Without a stored value the X axis starts inverted, while the Y axis does not.
    m_pInvertX->SetCheck(zelReadUserConfigDWord(kSection, "InvertCameraXAxis", 1) != 0);
}

void CTxoControlOptions::Save()
{
    WriteSpeed("CameraRotationSpeed", m_pRotation->GetValue());
    WriteSpeed("PanningSpeed", m_pPanning->GetValue());
    // Load takes any nonzero number as on; saving reduces it to 1 or 0.
    zelWriteUserConfigDWord(kSection, "InvertCameraYAxis", m_pInvertY->GetCheck() ? 1 : 0);
    zelWriteUserConfigDWord(kSection, "InvertCameraXAxis", m_pInvertX->GetCheck() ? 1 : 0);
}
