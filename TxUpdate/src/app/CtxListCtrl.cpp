/*
 * Keeps one gauge per list row, made when progress for that row is first set and reused
 * afterwards. A row that can't be placed gets no entry, so the next call tries again.
 */
#include "CtxListCtrl.h"

#include <wx/gauge.h>

CtxListCtrl::CtxListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxListCtrl(parent, id, position, size, wxLC_REPORT | wxLC_NO_SORT_HEADER | wxBORDER_SUNKEN | wxTAB_TRAVERSAL)
{
}

void CtxListCtrl::CreateRowProgress(long row)
{
    if (row >= GetItemCount())
        return;
    wxRect bounds;
    if (!GetSubItemRect(row, 1, bounds))
        return;
    CProgressEntry entry;
    entry.row = row;
    // The list is the gauge's parent, so wxWidgets deletes the bar along with it; the map only
    // borrows the pointer.
    entry.bar = new wxGauge(this, 1, 100, bounds.GetPosition(), bounds.GetSize(), wxGA_HORIZONTAL | wxGA_SMOOTH);
    entry.bar->SetValue(0);
    m_progress[row] = entry;
}

void CtxListCtrl::SetRowProgress(long row, int percent)
{
    if (row < 0)
        return;
    if (m_progress.find(row) == m_progress.end())
        CreateRowProgress(row);
    // Looked up again because CreateRowProgress may have added nothing.
    const auto entry = m_progress.find(row);
    if (entry != m_progress.end())
        entry->second.bar->SetValue(percent < 0 ? 0 : (percent > 100 ? 100 : percent));
}
