// A settings page without a window system: notes every call the sheet makes, in order.
#pragma once

#include <string>
#include <vector>

#include "CSheetPage.h"

namespace editortest
{

// Stands in for a real page where only the sheet's calls matter. Each noted call adds a short word
// to the page's own list and, with the page's name in front, to a journal that several pages can
// share, so order can be checked within one page or across them. The public flags set the answers
// to validation and window creation beforehand, and record whether the window exists and is shown.
class FakeSheetPage : public editor::CSheetPage
{
public:
    explicit FakeSheetPage(std::string name, std::vector<std::string>* journal = nullptr)
        : m_name(std::move(name)), m_journal(journal)
    {
    }

    void RefreshPage() override { Note("refresh"); }
    void ApplyPage() override { Note("apply"); }
    bool ValidatePage() override
    {
        Note("validate");
        return accept;
    }
    bool CreatePageWindow() override
    {
        Note("create");
        window = creatable;
        return creatable;
    }
    // Not noted, so asking leaves the recorded order alone.
    bool HasPageWindow() const override { return window; }
    void ShowPageWindow(bool show) override
    {
        Note(show ? "show" : "hide");
        shown = show;
    }
    void DestroyPageWindow() override
    {
        Note("destroy");
        window = false;
        shown = false;
    }

    int Count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : calls)
            n += c == call ? 1 : 0;
        return n;
    }

    bool accept = true;
    bool creatable = true;
    bool window = false;
    bool shown = false;
    std::vector<std::string> calls;

private:
    void Note(const std::string& call)
    {
        calls.push_back(call);
        if (m_journal != nullptr)
            m_journal->push_back(m_name + " " + call);
    }

    std::string m_name;
    // Borrowed, may be null, and has to outlive the page.
    std::vector<std::string>* m_journal;
};

} // namespace editortest
