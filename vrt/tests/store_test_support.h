// The report store brought up for a test on either of its modules: SQLite in a private data
// folder, or MariaDB on the private server the test fixture started (a database of the
// test's own, dropped afterwards).
#pragma once

#include <gtest/gtest.h>
#include <mysql.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "vrt.h"

namespace storetest
{

enum class Backend
{
    SQLite,
    MariaDB,
};

inline const char* BackendName(Backend backend)
{
    return backend == Backend::SQLite ? "SQLite" : "MariaDB";
}

inline std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Where the fixture's server listens and how to log in: "host port user password" lines.
struct MariaDBLogin
{
    std::string host, user, password;
    unsigned port = 0;

    static MariaDBLogin FromEnvironment()
    {
        MariaDBLogin login;
        const char* file = getenv("VRT_TEST_MARIADB");
        std::ifstream in(file ? file : "");
        std::string port;
        std::getline(in, login.host);
        std::getline(in, port);
        std::getline(in, login.user);
        std::getline(in, login.password);
        login.port = static_cast<unsigned>(atoi(port.c_str()));
        return login;
    }

    // Runs one statement of the test's own set-up directly through the client library.
    bool Run(const std::string& statement) const
    {
        MYSQL* db = mysql_init(nullptr);
        bool ok = mysql_real_connect(db, host.c_str(), user.c_str(), password.c_str(), nullptr, port, nullptr, 0) &&
                  mysql_query(db, statement.c_str()) == 0;
        mysql_close(db);
        return ok;
    }
};

// The library up with the store's plug-in loaded and its properties set.
class StoreSetup
{
public:
    void Up(Backend backend)
    {
        m_backend = backend;
        vrtInit();
        if (backend == Backend::SQLite)
        {
            char pattern[] = "/tmp/vrt-store-XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            m_folder = pattern;
            vrtSetPropertyString(u"data_folder", Wide(m_folder).c_str());
            vrtSetPropertyString(u"bugrep_mysql_db", u"reports.db");
            m_plugIn = vrtServerLoadPlugIn(u"vrtMySQL", u"" STORE_PLUGIN_SQLITE);
        }
        else
        {
            m_login = MariaDBLogin::FromEnvironment();
            ASSERT_NE(m_login.port, 0u) << "no MariaDB server: VRT_TEST_MARIADB names no login file";
            m_database = "vrt_" + std::to_string(getpid()) + "_" + std::to_string(++s_counter);
            ASSERT_TRUE(m_login.Run("CREATE DATABASE " + m_database));
            vrtSetPropertyString(u"bugrep_mysql_ip", Wide(m_login.host).c_str());
            vrtSetPropertyString(u"bugrep_mysql_user", Wide(m_login.user).c_str());
            vrtSetPropertyString(u"bugrep_mysql_pwd", Wide(m_login.password).c_str());
            vrtSetPropertyString(u"bugrep_mysql_db", Wide(m_database).c_str());
            vrtSetPropertyInt32(u"bugrep_mysql_port", static_cast<int32_t>(m_login.port));
            m_plugIn = vrtServerLoadPlugIn(u"vrtMySQL", u"" STORE_PLUGIN_MARIADB);
        }
        ASSERT_NE(m_plugIn, nullptr);
    }

    void Down()
    {
        vrtDestroy();
        if (m_backend == Backend::MariaDB && !m_database.empty())
        {
            EXPECT_TRUE(m_login.Run("DROP DATABASE " + m_database));
        }
        if (!m_folder.empty())
        {
            EXPECT_EQ(system(("rm -rf '" + m_folder + "'").c_str()), 0);
        }
    }

    CVRTPlugIn* PlugIn() const { return m_plugIn; }
    const std::string& Folder() const { return m_folder; }
    const MariaDBLogin& Login() const { return m_login; }

private:
    static inline int s_counter = 0;
    Backend m_backend = Backend::SQLite;
    CVRTPlugIn* m_plugIn = nullptr;
    std::string m_folder;
    std::string m_database;
    MariaDBLogin m_login;
};

// A report text as the error reporter builds it: registers 1..16 plus a base, stack
// addresses and modules as given.
inline std::string ReportText(const std::string& module, const std::string& version, uint64_t codeAddress,
                              const std::string& stack, const std::string& modules,
                              const std::string& email = "player@example.org")
{
    std::string text =
        "\"" + module + "\",\"" + version + "\",3221225477," + std::to_string(codeAddress) + ",\"read\",4096";
    for (int i = 1; i <= 16; ++i)
        text += "," + std::to_string(1000 + i);
    return text + ",\"" + email + "\"\r\n" + stack + "\r\n" + modules;
}

} // namespace storetest
