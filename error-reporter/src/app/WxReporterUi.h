// The reporter's dialogs and message boxes in wxWidgets.
#pragma once

#include "IReporterUi.h"

// Implements the core's user-interface contract with wxWidgets. The display flag is set only at
// construction; without a display, CanShowDialogs returns false and ShowMessage does nothing.
class WxReporterUi : public errrp::IReporterUi
{
public:
    explicit WxReporterUi(bool haveDisplay) : m_haveDisplay(haveDisplay) {}

    bool CanShowDialogs() override { return m_haveDisplay; }
    int RunErrorDialog(const std::string& summary, bool offerUpdates, errrp::ErrorDialogChoice& choice) override;
    int RunProgressDialog(const errrp::ReportRequest& request) override;
    void ShowMessage(const std::string& caption, const std::string& text, errrp::MessageIcon icon) override;

private:
    bool m_haveDisplay;
};
