// The error-report password: sealed under a per-user key, never in clear in either settings file.
#include <sys/stat.h>

#include "ErrRepPassword.h"
#include "editor_test_fixture.h"

using namespace editor;
using editortest::EditorTest;
using editortest::ReadText;
namespace fs = std::filesystem;

namespace
{
// Tests the password store at two levels: whole writes and reads that go through the settings and
// the key file, and SealPassword() and OpenPassword() called directly with keys made in the test.
// The key file's mode and size are changed between calls, to see which states still give the
// password back. KeyFile() only builds a path beside the user settings file, so the tests touch
// that file only after a successful write.
class Password : public EditorTest
{
protected:
    fs::path KeyFile() const { return UserFile().parent_path() / kPasswordKeyFile; }
};

constexpr const char* kSecret = "correct horse battery staple";
} // namespace

TEST_F(Password, IsStoredSealedAndReadBack)
{
    WriteEditorString("Marker", "user file exists");
    ASSERT_TRUE(WriteErrRepPassword(kSecret));
    EXPECT_EQ(kSecret, ReadErrRepPassword());
    for (const fs::path& file : {SystemFile(), UserFile()})
    {
        const std::string text = ReadText(file);
        EXPECT_EQ(std::string::npos, text.find(kSecret)) << file;
        // One word of the password is searched for too, so a partly readable copy would also fail.
        EXPECT_EQ(std::string::npos, text.find("horse")) << file;
    }
    EXPECT_NE(std::string::npos, ReadText(SystemFile()).find("ErrRepPassword=gcm1:"));

    struct stat info;
    ASSERT_EQ(0, stat(KeyFile().c_str(), &info));
    // st_mode also carries the file type; the mask leaves the permission bits, so 0100600 compares
    // as 0600.
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    EXPECT_EQ(32, info.st_size);

    // A fresh nonce per write: the same password never reads the same twice.
    const std::string first = ReadEditorSysString(kPasswordSettingKey, "").GetString();
    ASSERT_TRUE(WriteErrRepPassword(kSecret));
    EXPECT_NE(first, ReadEditorSysString(kPasswordSettingKey, "").GetString());
}

TEST_F(Password, AnythingButTheSealedTextUnderThisKeyReadsEmpty)
{
    PasswordKey key{};
    key[0] = 1;
    PasswordKey other{};
    other[0] = 2;
    const std::string sealed = SealPassword(key, kSecret).value();
    EXPECT_EQ(kSecret, OpenPassword(key, sealed).value_or("?"));
    std::string flipped = sealed;
    // An 'a' becomes 'b' and anything else becomes 'a', so the text is sure to differ while its
    // length stays the same.
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'a' ? 'b' : 'a';
    const std::string refused[] = {
        "",
        kSecret,
        "gcm1:",
        "gcm1:00:00:00",
        sealed.substr(0, sealed.size() - 2),
        flipped,
        sealed + "00",
        "gcm2" + sealed.substr(4),
    };
    for (const std::string& text : refused)
        EXPECT_FALSE(OpenPassword(key, text).has_value()) << text;
    EXPECT_FALSE(OpenPassword(other, sealed).has_value());
    // An empty password is a valid one: it opens to "", while a refusal would show as "?".
    EXPECT_EQ("", OpenPassword(key, SealPassword(key, "").value()).value_or("?"));
}

TEST_F(Password, AKeyFileOthersCanReadIsNotUsed)
{
    ASSERT_TRUE(WriteErrRepPassword(kSecret));
    ASSERT_EQ(0, chmod(KeyFile().c_str(), 0644));
    EXPECT_EQ("", ReadErrRepPassword());
    EXPECT_FALSE(WriteErrRepPassword("another")) << "nor replaced";
    ASSERT_EQ(0, chmod(KeyFile().c_str(), 0600));
    // The old password opens again, so the refused write left both the key and the sealed text
    // alone.
    EXPECT_EQ(kSecret, ReadErrRepPassword());

    // A key of the wrong size, or a missing key, reads nothing.
    fs::resize_file(KeyFile(), 31);
    EXPECT_EQ("", ReadErrRepPassword());
    fs::remove(KeyFile());
    EXPECT_EQ("", ReadErrRepPassword());
    EXPECT_FALSE(fs::exists(KeyFile())) << "reading makes no key";
}
