// The toolkit for one display test: started on the test command's X server with a toolkit
// assertion failing the test instead of waiting on a dialog, and cleaned up when the fixture
// goes, or at Stop() where the test's TearDown wants it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

namespace editortest
{

class WxDisplaySession
{
public:
    WxDisplaySession() = default;
    WxDisplaySession(const WxDisplaySession&) = delete;
    WxDisplaySession& operator=(const WxDisplaySession&) = delete;
    ~WxDisplaySession() { Stop(); }

    // Ends the toolkit (once): the windows a test destroyed are deleted here.
    void Stop()
    {
        if (!m_started)
            return;
        m_started = false;
        wxTheApp->OnExit();
        wxEntryCleanup();
    }

    ::testing::AssertionResult Start(const char* program)
    {
        wxSetAssertHandler(
            [](const wxString& file, int line, const wxString&, const wxString& cond, const wxString& msg) {
                ADD_FAILURE() << file << ":" << line << ": " << cond << " " << msg;
            });
        int argc = 1;
        m_name = program;
        char* argv[] = {m_name.data(), nullptr};
        wxApp::SetInstance(new wxApp());
        m_started = wxEntryStart(argc, argv);
        if (!m_started)
            return ::testing::AssertionFailure()
                   << "no X display: " << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(unset)");
        if (!wxTheApp->CallOnInit())
            return ::testing::AssertionFailure() << "the toolkit's application did not start";
        return ::testing::AssertionSuccess();
    }

private:
    std::string m_name;
    bool m_started = false;
};

} // namespace editortest
