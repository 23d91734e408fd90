// The updater's file list: a report view whose rows get a progress bar over their second column
// when progress for them first arrives.
#pragma once

#include <map>
#include <wx/listctrl.h>

class wxGauge;

class CtxListCtrl : public wxListCtrl
{
public:
    CtxListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);

    // Negative rows, and rows the list does not have, show nothing.
    void SetRowProgress(long row, int percent);

private:
    struct CProgressEntry
    {
        long row = 0;
        int column = 1;
        wxGauge* bar = nullptr;
    };

    // Places the row's bar once, over the row's second column.
    void CreateRowProgress(long row);

    std::map<long, CProgressEntry> m_progress;
};
