// The editor's folders: the user's made when missing, the installation's never.
#include "EditorFolders.h"
#include "editor_test_fixture.h"

using namespace editor;
using editortest::EditorTest;
namespace fs = std::filesystem;

namespace
{
class Folders : public EditorTest
{};
} // namespace

TEST_F(Folders, UserFoldersAreMadeAndInstallationFoldersOnlyNamed)
{
    // The root's documents/Ostrane/Tumblix Demo has to be in place by the next check, so the path
    // is asked for first.
    const fs::path user = m_root / "documents" / "Ostrane" / "Tumblix Demo";
    EXPECT_EQ(user.string(), GetUserDocumentsPath());
    EXPECT_TRUE(fs::is_directory(user));
    struct Case
    {
        std::string (*folder)();
        fs::path expected;
        bool made;
    };
    // Rows marked true are folders the getter creates; rows marked false hold as long as nothing
    // else has created those folders under m_install.
    const Case cases[] = {
        {GetEditorUserPath, user / "User", true},
        {GetEditorTempPath, user / "Temp", true},
        {GetEditorDataPath, m_install / "Data", false},
        {GetPlugInsPath, m_install / "Data" / "PlugIns", false},
        {GetTemplatesPath, m_install / "Data" / "Templates", false},
        {GetExtrasPath, m_install / "Extras", false},
        {GetHelpPath, m_install / "Help", false},
        {GetScriptingHelpPath, m_install / "Help" / "Scripting", false},
    };
    for (const Case& c : cases)
    {
        // The getter runs before the directory is looked for, because the call itself is what
        // makes a user folder.
        EXPECT_EQ(c.expected.string(), c.folder()) << c.expected;
        EXPECT_EQ(c.made, fs::is_directory(c.expected)) << c.expected;
    }
}

TEST_F(Folders, WithoutADocumentsFolderTheInstallationStandsIn)
{
    // With both variables gone no documents folder can be found, so Temp ends up directly under
    // m_install.
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("HOME");
    EXPECT_EQ(m_install.string(), GetUserDocumentsPath());
    EXPECT_EQ((m_install / "Temp").string(), GetEditorTempPath());
    EXPECT_TRUE(fs::is_directory(m_install / "Temp"));
}
