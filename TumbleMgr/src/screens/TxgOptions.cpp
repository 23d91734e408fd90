// The options screen: its widgets and pages, page switching, the description line, and the OK
// and Cancel sequences over the pages.
#include "TxgOptions.h"

#include "TxResources.h"
#include "TxoControls.h"
#include "TxoOptionsPage.h"
#include "TxoWnd.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelVContext.h"
#include "zelVMaterial.h"

namespace
{
constexpr std::uint32_t kBackgroundResource = 235;
const Color4 kButtonFace{0.2f, 0.2f, 0.2f, 0.5f};
} // namespace

CTxgOptions::CTxgOptions() : CTxgBase(CZelString("Options")) {}

// Repeats the cleanup of Destroy for a screen that is deleted without it. After Destroy the page
// list is empty and the background is null, so nothing is freed twice.
CTxgOptions::~CTxgOptions()
{
    for (ZELDWORD i = 0; i < m_Pages.GetSize(); ++i)
        delete m_Pages[i];
    m_Pages.Clear();
    if (m_pBackground != nullptr)
        m_pBackground->Release();
}

void CTxgOptions::Init(CZelGameInitParam* param)
{
    BindVideo(param);
}

void CTxgOptions::Destroy()
{
    // The pages were built with pointers to this screen and its tab buttons, so they go before the
    // base's Destroy runs.
    for (ZELDWORD i = 0; i < m_Pages.GetSize(); ++i)
        delete m_Pages[i];
    m_Pages.Clear();
    // With -1 GetPage returns null, so the next ShowPage finds no old page to hide.
    m_nCurrentPage = -1;
    if (m_pBackground != nullptr)
        m_pBackground->Release();
    m_pBackground = nullptr;
    m_pDescription = nullptr;
    // Makes the next Activate build the widgets and pages again.
    m_bCreated = 0;
    CTxgBase::Destroy();
}

CTxoOptionsPage* CTxgOptions::GetPage(int index) const
{
    // The sign is tested before the cast because -1 as an unsigned value would be a huge index. An
    // index out of range gives null, which ShowPage relies on.
    return index >= 0 && ZELDWORD(index) < m_Pages.GetSize() ? m_Pages[ZELDWORD(index)] : nullptr;
}

// The screen owns its pages: the old page in the slot is deleted and the new one is freed by
// Destroy or the destructor. For an index out of range nothing is stored, and the page stays with
// the caller.
void CTxgOptions::SetPage(int index, CTxoOptionsPage* page)
{
    if (index < 0 || ZELDWORD(index) >= m_Pages.GetSize())
        return;
    delete m_Pages[ZELDWORD(index)];
    m_Pages[ZELDWORD(index)] = page;
}

// Runs once per creation, from Activate. The order of the tab table, the switch below and the page
// numbers in OnGameCmd must agree, since a page is found only by its position in m_Pages.
void CTxgOptions::CreateWidgets()
{
    auto* ok = new CTxoButtonWnd(CZelString("OK"), int(TXG_OPTIONS_CMD_OK), VRectangle{0.35f, -0.96f, 0.6f, -0.82f},
                                 nullptr, this);
    ok->SetFaceColor(kButtonFace);
    AddWindow(ok);
    auto* cancel = new CTxoButtonWnd(CZelString("Cancel"), int(TXG_OPTIONS_CMD_CANCEL),
                                     VRectangle{0.65f, -0.96f, 0.95f, -0.82f}, nullptr, this);
    cancel->SetFaceColor(kButtonFace);
    AddWindow(cancel);
    m_pDescription = new CTxoStaticWnd(CZelString(""), VRectangle{-0.95f, -0.8f, 0.95f, -0.6f}, nullptr, this);
    m_pDescription->SetBorder(1);
    AddWindow(m_pDescription);

    struct Tab
    {
        const char* caption;
        ZELLONG command;
    };
    const Tab tabs[] = {{"Game", TXG_OPTIONS_CMD_GAME},
                        {"Controls", TXG_OPTIONS_CMD_CONTROLS},
                        {"Video", TXG_OPTIONS_CMD_VIDEO},
                        {"Audio", TXG_OPTIONS_CMD_AUDIO}};
    for (int i = 0; i < 4; ++i)
    {
        // Each tab is 0.3 wide with a gap of 0.05: tab 0 spans -0.95 to -0.65 and tab 3 spans 0.10
        // to 0.40.
        const float left = -0.95f + 0.35f * float(i);
        auto* tab = new CTxoButtonWnd(CZelString(tabs[i].caption), int(tabs[i].command),
                                      VRectangle{left, 0.72f, left + 0.3f, 0.86f}, nullptr, this);
        AddWindow(tab);
        CTxoOptionsPage* page = nullptr;
        switch (i)
        {
        case 0:
            page = new CTxoGameOptions(this, tab);
            break;
        case 1:
            page = new CTxoControlOptions(this, tab);
            break;
        case 2:
            page = new CTxoVideoOptions(this, tab);
            break;
        default:
            page = new CTxoAudioOptions(this, tab);
            break;
        }
        m_Pages.Add(page);
    }
    // Needs the filled page list; with an empty one ShowPage would return without selecting
    // anything.
    ShowPage(0);
    m_bCreated = 1;
}

void CTxgOptions::ShowPage(int index)
{
    CTxoOptionsPage* next = GetPage(index);
    if (next == nullptr)
        return;
    // Hiding comes before showing so that choosing the current tab again leaves its page visible;
    // in the other order the page would end up hidden.
    if (CTxoOptionsPage* current = GetPage(m_nCurrentPage))
        current->SetVisible(0);
    m_nCurrentPage = index;
    next->SetVisible(1);
}

void CTxgOptions::Activate(CZelGameActivateParam* param)
{
    CTxgBase::Activate(param);
    if (m_pBackground == nullptr)
        m_pBackground = LoadResourceMaterial(kBackgroundResource, "SURFACE", nullptr, TXMATERIAL_DETECT, 4);
    // The widgets are built on the first activation and kept over later ones until Destroy clears
    // the flag.
    if (!m_bCreated)
        CreateWidgets();
    m_bRestartNeeded = 0;
    // Remembered for OnOK, which handles a needed restart differently when the player came from
    // the main menu.
    m_pPreviousScreen = param != nullptr ? param->GetPreviousModule() : nullptr;
    // Hidden pages are loaded too, because OK and Cancel work on all pages and not just the one on
    // show.
    for (ZELDWORD i = 0; i < m_Pages.GetSize(); ++i)
        m_Pages[i]->Load();
}

void CTxgOptions::Deactivate()
{
    CTxgBase::Deactivate();
}

void CTxgOptions::Action(CZelGameFrameParam* frame)
{
    CTxgBase::Action(frame);
    if (m_pDescription == nullptr)
        return;
    // The cast gives null when no window of this type is under the cursor, and the line then keeps
    // its last text.
    if (auto* window = dynamic_cast<CTxoWnd*>(GetWindowUnderCursor()))
        m_pDescription->SetText(window->GetHelpText());
}

void CTxgOptions::Render()
{
    CZelVContext* context = GetVideoEngine() != nullptr ? gfxGetContext() : nullptr;
    if (context == nullptr)
    {
        CTxgBase::Render();
        return;
    }
    // The background gets the far half of the depth range and the widgets the near half, so its
    // depth of 0.1 cannot put it in front of them. The full range is set again at the end for
    // whatever draws next.
    context->SetDepthRange(0.5f, 1.0f);
    gfxAllIdentityTransforms(1);
    gfxEnableLighting(0);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
    if (m_pBackground != nullptr)
    {
        gfxMaterial(m_pBackground);
        gfxDrawRectangle(-1.0f, -1.0f, 1.0f, 1.0f, 0.1f);
        gfxMaterial(nullptr);
    }
    context->SetDepthRange(0.0f, 0.5f);
    CTxgBase::Render();
    context->SetDepthRange(0.0f, 1.0f);
}

void CTxgOptions::OnOK()
{
    int restart = 0;
    // A zero result keeps the screen open with nothing retired, so the player can change the
    // settings and press OK again.
    if (!TxoApplyOptionsPages(m_Pages.GetData(), int(m_Pages.GetSize()), restart))
        return;
    // The flag is only raised here and is cleared in Activate. A second OK that reports no restart
    // therefore still counts the one asked for earlier in the same visit.
    if (restart)
        m_bRestartNeeded = 1;
    if (!m_bRestartNeeded)
    {
        Retire(CZelString(""), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
        return;
    }
    // CompareNoCase gives 0 for equal names. From the main menu the engine is told to reset at the
    // end of its main loop and all screens are cleared; from elsewhere the player only gets a
    // message.
    if (m_pPreviousScreen != nullptr &&
        CZelString(m_pPreviousScreen->GetName()).CompareNoCase(CZelString("MainMenu")) == 0)
    {
        if (CZelGameEngine* engine = GetGameEngine())
            engine->SetResetOnMainLoopEnd(1);
        Retire(CZelString(""), CZelVariant(0), ZEL_RETIRE_CLEAR_ALL);
        return;
    }
    // The screen stays active behind the message and retires when TXG_CMD_MESSAGE_OK reaches
    // OnGameCmd.
    ShowMessageBox(CZelString("You must restart Tumblix for your settings to take effect."), TXG_MSGBOX_OK);
}

void CTxgOptions::OnCancel()
{
    for (ZELDWORD i = 0; i < m_Pages.GetSize(); ++i)
        m_Pages[i]->Revert();
    Retire(CZelString(""), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
}

void CTxgOptions::OnCharDown(unsigned char c, EZelKeyboardState state)
{
    // The base hands the key to the focused window first.
    CTxgBase::OnCharDown(c, state);
    // Escape takes the same path as the Cancel button, so the pages are reverted. It is ignored
    // while the console or a modal window is up.
    if (c == ZEL_CHAR_ESCAPE && !IsConsoleVisible() && GetModalWindow() == nullptr)
        OnCancel();
}

void CTxgOptions::OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size)
{
    CTxgBase::OnGameCmd(player, cmd, data, size);
    switch (cmd)
    {
    case TXG_OPTIONS_CMD_GAME:
        ShowPage(0);
        break;
    case TXG_OPTIONS_CMD_CONTROLS:
        ShowPage(1);
        break;
    case TXG_OPTIONS_CMD_VIDEO:
        ShowPage(2);
        break;
    case TXG_OPTIONS_CMD_AUDIO:
        ShowPage(3);
        break;
    case TXG_OPTIONS_CMD_OK:
        OnOK();
        break;
    case TXG_OPTIONS_CMD_CANCEL:
        OnCancel();
        break;
    case TXG_CMD_MESSAGE_OK:
        Retire(CZelString(""), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
        break;
    default:
        // Commands that are not the screen's own go to every page, hidden ones included, so a page
        // has to recognise its own commands.
        for (ZELDWORD i = 0; i < m_Pages.GetSize(); ++i)
            m_Pages[i]->OnGameCmd(player, cmd, data, size);
        break;
    }
}
