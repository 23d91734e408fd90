// What the editor's tests share: a private home, configuration folder, documents folder and
// registry file per test, an installation folder named by the registry, the settings files set
// up as the editor's start-up sets them, and the scripted interface service installed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CScriptedEditorUi.h"
#include "EditorSettings.h"
#include "EditorShared.h"
#include "test_support.h"
#include "zelConfig.h"
#include "zelInit.h"
#include "zelRegistry.h"

namespace editortest
{
namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(m_install);
        setenv("HOME", (m_root / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (m_root / "documents").c_str(), 1);
        setenv("OSTRANE_REGISTRY", (m_root / "registry.ini").c_str(), 1);
        zelInit();
        SetInstallPath(m_install.string());
        SetUpSettingsFiles();
        auto ui = std::make_unique<editor::CScriptedEditorUi>();
        m_ui = ui.get();
        editor::SetEditorUi(std::move(ui));
    }

    void TearDown() override
    {
        editor::SetEditorUi(nullptr);
        zelDestroy();
    }

    void SetInstallPath(const std::string& folder)
    {
        zelWriteRegString(ZEL_HKEY_LOCAL_MACHINE, editor::kProductName, "InstallPath", folder.c_str());
    }

    void SetUpSettingsFiles()
    {
        zelSetDefaultSysPath(editor::kProductName, editor::kConfigFileName);
        zelSetDefaultUserPath(editor::kProductName, editor::kConfigFileName);
    }

    fs::path SystemFile() const { return m_install / editor::kConfigFileName; }
    fs::path UserFile() const { return m_root / "config" / "Ostrane" / editor::kProductName / editor::kConfigFileName; }

    // Outlives TearDown, so the library has let go of its files before they are removed.
    const ScopedTempFolder m_temp{"editor-test"};
    const fs::path m_root = m_temp.Path();
    const fs::path m_install = m_root / "install";
    editor::CScriptedEditorUi* m_ui = nullptr; // owned by the shared functions
};

} // namespace editortest
