// The two screens that send the player's feedback from inside the game. "BugReport" is the form
// (name, e-mail address, description); "BugReportSend" posts it as a user report through the
// network services client on a worker thread and shows the progress. Screens open the form by
// parking themselves (Retire "BugReport", mode 1); both report screens leave to an empty name,
// which brings the parked screen back as it was.
//
// The report goes over plain HTTP to port 80 of the host in the user setting [Game] ReportHost
// (the crash reports' host), path "userrep.php". The worker and the client's event thread never
// touch the widgets: they leave the status text and the button caption in a CTxgReportStatus,
// which the screen applies to its widgets in Action on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "TxgBase.h"

class CTxoButtonWnd;
class CTxoEditWnd;
class CTxoStaticWnd;
class CVRTPacket;
class CZelVMaterial;

// Game commands of the report screens' buttons.
constexpr ZELLONG TXG_REPORT_CMD_OK = 62;
constexpr ZELLONG TXG_REPORT_CMD_CANCEL = 63;
// The longest name or e-mail address and the longest description the form takes.
constexpr int TXG_REPORT_MAX_FIELD = 50;
constexpr int TXG_REPORT_MAX_DESCRIPTION = 2000;

// The report as it travels from the form to the sender: allocated by the form, freed by the
// sender when it is deactivated.
struct TXGREPORTRECORD
{
    CZelString name;
    CZelString email;
    CZelString description;
};

// The sender's status line and button caption as the worker and the client's event thread set
// them; any thread may write, the screen takes the changes on the main thread.
class TX_API CTxgReportStatus
{
public:
    void SetStatus(const char* text);
    void SetCaption(const char* text);
    // Both at once: the screen never takes the one without the other.
    void SetStatusAndCaption(const char* text, const char* caption);
    // What a client event means for the screen: 1 "Submitting report...", 2 "Could not connect
    // to the server.", 4 with a reply packet of type 4 "Failed to submit the bug report." and of
    // type 2 and purpose 36 "The report was successfully submitted." (both also turn the button
    // into "OK"); anything else changes nothing.
    void OnClientEvent(int event, const CVRTPacket* packet);
    // 1 with the texts that changed since the last call (an unchanged one is left alone).
    int TakeChanges(CZelString& status, int& statusChanged, CZelString& caption, int& captionChanged);

private:
    std::mutex m_Lock;
    CZelString m_strStatus;
    CZelString m_strCaption;
    int m_bStatusChanged = 0;
    int m_bCaptionChanged = 0;
};

class TX_API CTxgBugReport : public CTxgBase
{
public:
    CTxgBugReport();
    ~CTxgBugReport() override;

    void Init(CZelGameInitParam* param) override;
    void Destroy() override;
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    void Action(CZelGameFrameParam* frame) override;
    void Render() override;
    void OnSize(int width, int height) override;
    void OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size) override;

    CTxoEditWnd* GetNameEdit() const { return m_pName; }
    CTxoEditWnd* GetEmailEdit() const { return m_pEmail; }
    CTxoEditWnd* GetDescriptionEdit() const { return m_pDescription; }
    CZelVMaterial* GetBackground() const { return m_pBackground; }

private:
    void CreateWidgets();

    CZelVMaterial* m_pBackground = nullptr;
    CTxoEditWnd* m_pName = nullptr;
    CTxoEditWnd* m_pEmail = nullptr;
    CTxoEditWnd* m_pDescription = nullptr;
    CTxoStaticWnd* m_Labels[3] = {nullptr, nullptr, nullptr};
    CTxoButtonWnd* m_pOK = nullptr;
    CTxoButtonWnd* m_pCancel = nullptr;
};

class TX_API CTxgBugReportSend : public CTxgBase
{
public:
    CTxgBugReportSend();
    ~CTxgBugReportSend() override;

    void Init(CZelGameInitParam* param) override;
    void Destroy() override;
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    // Applies the status and caption the worker and the client left since the last frame.
    void Action(CZelGameFrameParam* frame) override;
    void Render() override;
    void OnSize(int width, int height) override;
    void OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size) override;

    // The report's port: 80; tests point the sender at a local server before activating it.
    void SetReportPort(std::uint16_t port) { m_nPort = port; }
    // The report endpoint "host/userrep.php" of the host setting.
    static CZelString GetReportEndpoint();
    // Clients of abandoned reports are destroyed on a thread of their own once their post has
    // ended (a server that never answers keeps it until the client's time-outs). Waits until none
    // is left (at most the milliseconds; -1 without a bound) and joins those threads: 1, or 0 when
    // some are still at work. Destroy waits without a bound.
    static int WaitForAbandonedReports(int milliseconds);

    CTxoStaticWnd* GetStatusLine() const { return m_pStatus; }
    CTxoButtonWnd* GetButton() const { return m_pButton; }
    const TXGREPORTRECORD* GetRecord() const { return m_pRecord; }
    int IsSending() const { return m_pWorker != nullptr; }
    CZelVMaterial* GetBackground() const { return m_pBackground; }

private:
    struct Job;
    void ApplyStatus();

    CZelVMaterial* m_pBackground = nullptr;
    CTxoStaticWnd* m_pStatus = nullptr;
    CTxoButtonWnd* m_pButton = nullptr;
    TXGREPORTRECORD* m_pRecord = nullptr;
    std::shared_ptr<CTxgReportStatus> m_Status;
    Job* m_pWorker = nullptr;
    std::uint16_t m_nPort = 80;
};
