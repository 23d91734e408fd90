// Passwords of a configuration: a stored hash stands for the text and needs no hashing, one
// out of form is refused, and the clear passwords of a whole file are hashed ahead of its
// lines on several threads.
#include "server_test_support.h"

#include <fstream>

using namespace servertest;

namespace
{

// Checks how passwords get from configuration text into users, both as clear text and as a stored
// hash. The fixture sets a low iteration count so that hashing is quick. One test takes a stored
// form apart and breaks it piece by piece; the other loads a file of many users and tries the
// right and a wrong password on each.
class ConfigPasswords : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        VRTSERVERSETTINGS settings = Settings();
        settings.passwordIterations = 50;
        Configure(settings);
    }
    LogCapture quiet;
};

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

} // namespace

TEST_F(ConfigPasswords, AStoredHashStandsForThePasswordAndOneOutOfFormIsRefused)
{
    // The count 70 differs from the configured 50, so checking the password has to use the count
    // written in the stored form.
    std::string stored;
    ASSERT_TRUE(CVRTUser::MakeStoredForm(u"open sesame", 70, stored));
    EXPECT_EQ(stored.rfind("$pbkdf2-sha256$70$", 0), 0u) << stored;
    // The form fits the configuration's password field of 128 characters.
    EXPECT_LE(stored.size(), 128u);
    CVRTUser* user = vrtUserCreate(0, u"a", Wide(stored).c_str(), u"zone", 0, nullptr);
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(user->CheckPassword(u"open sesame"));
    EXPECT_FALSE(user->CheckPassword(u"open sesame "));
    // Knowing the stored text is not enough to log in: it is not accepted as the password.
    EXPECT_FALSE(user->CheckPassword(Wide(stored).c_str()));

    // The prefix is 15 characters long, so a search from position 16 finds the "$" after "70". The
    // 32 characters that follow are the salt.
    std::string salt = stored.substr(stored.find('$', 16) + 1, 32);
    std::string hash = stored.substr(stored.rfind('$') + 1);
    // The rows spoil one part at a time: nothing after the prefix, a zero count, a huge count, a
    // short salt, a hash of the wrong length, a character that is no hex digit, and a missing
    // separator.
    const std::string broken[] = {
        "$pbkdf2-sha256$",
        "$pbkdf2-sha256$0$" + salt + "$" + hash,
        "$pbkdf2-sha256$99999999999$" + salt + "$" + hash,
        "$pbkdf2-sha256$70$" + salt.substr(2) + "$" + hash,
        "$pbkdf2-sha256$70$" + salt + "$" + hash.substr(1),
        "$pbkdf2-sha256$70$" + salt + "$" + hash + "0",
        "$pbkdf2-sha256$70$" + salt + "$" + hash.substr(0, 63) + "g",
        "$pbkdf2-sha256$70$" + salt + hash,
    };
    int n = 0;
    for (const std::string& text : broken)
    {
        // A new name per row keeps a refusal from being caused by a name that is already taken.
        std::u16string name = u"b" + std::u16string(1, char16_t(u'a' + n++));
        vrtSetLastError(0);
        EXPECT_EQ(vrtUserCreate(0, name.c_str(), Wide(text).c_str(), u"zone", 0, nullptr), nullptr) << text;
        EXPECT_EQ(vrtGetLastError(), VRT_ERR_BAD_VALUE) << text;
    }
}

TEST_F(ConfigPasswords, AFileOfUsersIsHashedAheadAndEveryUserKeepsItsOwnPassword)
{
    std::string path = "/tmp/vrt_config_passwords_" + std::to_string(getpid()) + ".cfg";
    constexpr int kUsers = 64;
    {
        std::ofstream conf(path);
        conf << "home games\n";
        for (int i = 0; i < kUsers; ++i)
        {
            // Every third user has a stored hash; two users share each clear password.
            std::string password = "pw" + std::to_string(i / 2);
            if (i % 3 == 0)
            {
                ASSERT_TRUE(CVRTUser::MakeStoredForm(Wide(password).c_str(), 60, password));
            }
            conf << "user 0 u" << i << " " << password << " games 0 -\n";
        }
        conf << "user 0 nobody null games 0 -\n";
    }
    vrtLoadConf(CVRTString(path.c_str()).GetString());
    std::remove(path.c_str());

    CVRTZone* games = vrtZoneFindExact(u"games");
    ASSERT_NE(games, nullptr);
    for (int i = 0; i < kUsers; ++i)
    {
        CVRTUser* user = games->FindUser(CVRTString(("u" + std::to_string(i)).c_str()));
        ASSERT_NE(user, nullptr) << i;
        EXPECT_TRUE(user->CheckPassword(Wide("pw" + std::to_string(i / 2)).c_str())) << i;
        // The neighbouring password must fail: user 4 has "pw2", so "pw3" is tried.
        EXPECT_FALSE(user->CheckPassword(Wide("pw" + std::to_string(i / 2 + 1)).c_str())) << i;
    }
    CVRTUser* nobody = games->FindUser(CVRTString(u"nobody"));
    ASSERT_NE(nobody, nullptr);
    EXPECT_TRUE(nobody->CheckPassword(u""));
    EXPECT_EQ(quiet.Count("(EE)"), 0u);
}
