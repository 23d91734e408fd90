// Nothing the publisher did not sign is installed, and an older catalogue cannot roll the
// installation back.
#include <gtest/gtest.h>

#include "UpdateFiles.h"
#include "UpdaterFixture.h"
#include "UpdaterSettings.h"

namespace
{

// Runs the updater against a store or settings that are wrong in one respect and checks that it
// reports one error and leaves the installed files alone. A table row supplies a function that
// spoils a properly published store, or the updater's own settings; the parameterised test then
// runs the update and looks at the error text, the file requests and the folders. The spoiling has
// to come after publishing and before the run. A separate test follows the accepted serial through
// two successful runs.
class AuthenticityTest : public UpdaterFixture
{
public:
    // Public because the table's functions are not members and still need the list.
    const std::vector<StoreFile> kFiles = {{"a.dat", "new a"}, {"Data/b.dat", "new b"}};

    void InstallOldFiles()
    {
        WriteInstalled("a.dat", "old a");
        WriteInstalled("Data/b.dat", "old b");
    }
    void ExpectOldFiles()
    {
        EXPECT_EQ(ReadInstalled("a.dat"), "old a");
        EXPECT_EQ(ReadInstalled("Data/b.dat"), "old b");
    }
};

struct AuthenticityCase
{
    const char* what;
    std::function<void(AuthenticityTest&)> arrange;
    const char* errorNames; // a part of the error text that names the problem
    // When true, the test also requires that the user was asked nothing.
    bool catalogueRefused;  // nothing is fetched at all
};

const std::vector<AuthenticityCase> kCases = {
    {"no key", [](AuthenticityTest& t) { t.SetSetting("UpdatePublicKey", ""); }, "no valid publisher key", true},
    {"malformed key", [](AuthenticityTest& t) { t.SetSetting("UpdatePublicKey", "abc"); }, "no valid publisher key",
     true},
    {"missing signature", [](AuthenticityTest& t) { remove((t.m_store + "catalog.xml.sig").c_str()); }, "signature '",
     true},
    {"signature of other bytes",
     [](AuthenticityTest& t) { t.WriteFile(t.m_store + "catalog.xml.sig", t.m_key.SignHex("other bytes")); },
     "does not match the publisher's key", true},
    {"signature by another key",
     [](AuthenticityTest& t) {
         // The catalogue bytes stay the same and only the signer changes, so the refusal can rest
         // on nothing but the key.
         TestKeyPair other;
         t.PublishCatalog(t.ReadFile(t.m_store + "catalog.xml"), &other);
     },
     "does not match the publisher's key", true},
    {"catalogue changed after signing",
     [](AuthenticityTest& t) {
         // Goes through WriteFile and not PublishCatalog, so the signature file still belongs to
         // the bytes before the insertion.
         std::string xml = t.ReadFile(t.m_store + "catalog.xml");
         xml.insert(xml.find("</files>"), "<file><filename>evil.so</filename><size>1</size></file>");
         t.WriteFile(t.m_store + "catalog.xml", xml);
     },
     "does not match the publisher's key", true},
    {"no serial",
     [](AuthenticityTest& t) {
         std::string xml = t.ReadFile(t.m_store + "catalog.xml");
         // The 11 characters are the leading space and serial="5". The 5 must match the serial the
         // test publishes; otherwise find gives npos and replace throws.
         xml.replace(xml.find(" serial=\"5\""), 11, "");
         // Signed again, so that the signature holds and the missing serial is the one thing
         // wrong.
         t.PublishCatalog(xml);
     },
     "no valid serial", true},
    {"lower serial", [](AuthenticityTest& t) { t.SetAcceptedSerial(6); }, "lower than", true},
    {"hash mismatch", [](AuthenticityTest& t) { t.WriteFile(t.m_store + "Data/b.dat", "NEW B"); },
     "failed its authenticity check", false},
    {"no hash",
     [](AuthenticityTest& t) {
         std::vector<StoreFile> files = t.kFiles;
         // Entry 1 is Data/b.dat, the name the expected error text carries.
         files[1].omitSha256 = true;
         t.Publish(files, 5);
     },
     "no valid SHA-256 digest for Data/b.dat", false},
};

// The parameter is added here and not in AuthenticityTest, which the TEST_F below uses without
// one.
class AuthenticityCases : public AuthenticityTest, public ::testing::WithParamInterface<AuthenticityCase>
{};

TEST_P(AuthenticityCases, ShowsItsErrorAndChangesNoInstalledFile)
{
    const AuthenticityCase& test = GetParam();
    InstallOldFiles();
    Publish(kFiles, 5);
    test.arrange(*this);
    RunUpdate();

    const std::vector<std::string> errors = ErrorTexts();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(test.errorNames), std::string::npos) << errors[0];
    ExpectOldFiles();
    EXPECT_TRUE(m_model.CloseRequested());
    if (test.catalogueRefused)
    {
        EXPECT_TRUE(FileRequests().empty());
        EXPECT_TRUE(m_prompt.questions.empty());
    }
    EXPECT_FALSE(FileExists(m_temp + "Data/b.dat")) << "a file that failed its check stays nowhere";
    EXPECT_TRUE(PartialDownloads().empty()) << "a file that failed its check stays nowhere";
}

INSTANTIATE_TEST_SUITE_P(Table, AuthenticityCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AuthenticityCase>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so "no key" becomes "no_key". Two rows must not end up with
                             // the same name.
                             std::string name = info.param.what;
                             for (char& c : name)
                             {
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name;
                         });

TEST_F(AuthenticityTest, HigherSerialIsRememberedAndAnEqualOneStillAccepted)
{
    InstallOldFiles();
    SetAcceptedSerial(4);
    Publish(kFiles, 9);
    RunUpdate();
    EXPECT_TRUE(ErrorTexts().empty());
    EXPECT_EQ(UpdaterSettings::GetAcceptedSerial(), 9u);
    EXPECT_EQ(ReadInstalled("a.dat"), "new a");

    // The same catalogue again: everything is up to date now.
    m_prompt.boxes.clear();
    // Accepted and published serial are both 9 now. Only a strictly lower serial may be refused,
    // or a second run against an unchanged store would fail.
    RunUpdate();
    EXPECT_TRUE(ErrorTexts().empty());
    EXPECT_EQ(UpdaterSettings::GetAcceptedSerial(), 9u);
}

} // namespace
