// The base of every game screen (main menu, level select, loader, main play and the rest).
//
// A screen is a game module: the game engine owns it, switches to it by name, drives it once per
// frame and routes input to it. The base adds what every screen shares: the level and the
// menu-room level that travel from screen to screen in the hand-over record, the drawn cursor,
// the Lua menu drawn over the screen, the in-game console panel with its scroll bar, the frame
// rate and version read-outs, two modal windows (a text prompt and a message box) that answer
// through game commands, game-command posting with payloads, and the notes a crash report carries.
//
// A concrete screen is named CTxg plus its registered name and passes that name to the base. Its
// Init calls CZelGameModule::Init and then binds its video interface to the engine's video engine
// (BindVideo does both; the base's own Init is BindVideo). Drawing without a video engine or
// context draws only the windows. Main thread only, except PostGameCmd (any thread).
#pragma once

#include <cstdint>

#include "TxTypes.h"
#include "TxoCamera.h"
#include "zelAudioInterface.h"
#include "zelGameModule.h"
#include "zelReallocMemMgr.h"
#include "zelVariant.h"
#include "zelVideoInterface.h"

class CTxBasicDominoSet;
class CTxoEditWnd;
class CTxoGameCmdPayload;
class CTxoWnd;
class CZelVMaterial;

// Game commands of the modal windows.
constexpr ZELLONG TXG_CMD_PROMPT_OK = 48; // without data: OK or Enter; with data: the prompt's text
constexpr ZELLONG TXG_CMD_PROMPT_CANCEL = 49;
constexpr ZELLONG TXG_CMD_MESSAGE_OK = 50;
constexpr ZELLONG TXG_CMD_MESSAGE_YES = 83;
constexpr ZELLONG TXG_CMD_MESSAGE_NO = 84;
// Message box styles: Yes and No buttons; any other style has one OK button.
constexpr int TXG_MSGBOX_OK = 1;
constexpr int TXG_MSGBOX_YESNO = 4;
// The special key that asks the video engine for its frame report.
constexpr ZELLONG TXG_SPECIALKEY_F2 = 2;

// The record that travels with every switch between screens, as the data (binary) of the
// activation parameter: the sender's level and menu-room level, then the variant the sender
// passed to Retire, stored by value (type, length, value) with any text or bytes following the
// record, so the engine's copy of the block stands alone. Valid only inside this process.
struct TXGHANDOVERRECORD
{
    CTxBasicDominoSet* pDominoSet;
    CTxBasicDominoSet* pMenuRoomSet;
    std::uint32_t nMagic;        // TXG_HANDOVER_MAGIC
    std::int32_t nType;          // ZelVarType of the variant
    std::uint32_t nLength;       // bytes following the record: text with its terminator, vector, binary
    std::uint32_t nBinaryLength; // type 6: the variant's own length
    ZelVarValue value;           // scalars; type 6 without copied bytes: the borrowed pointer
};
constexpr std::uint32_t TXG_HANDOVER_MAGIC = 0x54584748u; // "HGXT"

// One drawn rectangle of a "new" marker: the corners (x1, y1) and (x2, y2) at depth z.
struct TXGMARKERRECT
{
    float x1, y1, x2, y2, z;
};

class TX_API CTxgBase : public CZelGameModule, public CZelVideoInterface, public CZelAudioInterface
{
public:
    explicit CTxgBase(const CZelString& name);
    // Deletes the prompt and message-box windows if still present.
    ~CTxgBase() override;

    // The screen is counted, named and allocated as a game module (the audio facade's own object
    // part takes no part in it).
    int AddRef() override { return CZelGameModule::AddRef(); }
    int Release() override { return CZelGameModule::Release(); }
    int GetRefCount() const override { return CZelGameModule::GetRefCount(); }
    const char* GetName() const { return CZelGameModule::GetName(); }
    void SetName(const char* name) { CZelGameModule::SetName(name); }
    using CZelGameModule::operator new;
    using CZelGameModule::operator delete;

    // ---- the screen's own operations ----
    virtual CTxoCamera* GetCamera() { return &m_Camera; }
    // The player profile's "new" markers of the active menu (none without a profile).
    virtual void RenderMenuNewMarkers();
    virtual void RenderCursor();
    virtual void RenderMenu();
    virtual void RenderConsole();
    virtual void RenderFPS();
    virtual void RenderPosition() {}
    virtual void RenderVersion();
    virtual void ShowTextPrompt(const CZelString& caption, const CZelString& initialText);
    virtual void ShowMessageBox(const CZelString& text, int style);
    // The message on the console's bottom line: 0 without an active console or when it is empty,
    // else count - scroll - 1.
    virtual int GetNewestShownConsoleMessage();
    // Flattens the payload into this screen's payload memory and posts it (value -1).
    virtual void PostPayloadGameCmd(ZELLONG cmd, CTxoGameCmdPayload& payload);
    virtual void PostSimpleGameCmd(ZELLONG cmd);
    // The variant the previous screen passed to Retire, rebuilt from the hand-over record and kept
    // by this screen until the next call; null when the parameter carries no record.
    virtual CZelVariant* GetActivateText(CZelGameActivateParam* param);
    virtual void RenderDominoSet(CTxBasicDominoSet* /*set*/) {}
    virtual void UpdateCursorType();
    virtual void SetCursorVisible(int visible) { m_bCursorVisible = visible != 0; }
    virtual void UpdateCrashReportNotes();

    // ---- the game module's operations ----
    // BindVideo: a screen registered as a bare screen base draws through the engine's video
    // engine like any other.
    void Init(CZelGameInitParam* param) override { BindVideo(param); }
    void Destroy() override;
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    void Action(CZelGameFrameParam* frame) override;
    void Render() override;
    void Retire(const CZelString& name, const CZelVariant& data, ERetireMode mode) override;
    void OnCharDown(unsigned char c, EZelKeyboardState state) override;
    void OnCharUp(unsigned char c, EZelKeyboardState state) override;
    void OnSpecialKeyDown(ZELLONG key) override;
    void OnMouseBtnDown(EZelMouseButton button, int x, int y) override;
    void OnMouseBtnUp(EZelMouseButton button, int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnMouseWheel(int value, int x, int y) override;
    void OnSize(int width, int height) override;
    void OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size) override;
    int OnConsoleRecv(CZelEngine* engine, CZelConsole* console, const void* data, EZelConMsgFormat format,
                      EZelConMsgType type, EZelConMsgPriority priority, void* userData) override;
    void OnActiveConsoleChanged(CZelConsole* previous, CZelConsole* current) override;

    // ---- shared helpers ----
    // CZelGameModule::Init, then the video interface bound to the engine's video engine.
    void BindVideo(CZelGameInitParam* param);
    CTxBasicDominoSet* GetDominoSet() const { return m_pDominoSet; }
    void SetDominoSet(CTxBasicDominoSet* set) { m_pDominoSet = set; }
    CTxBasicDominoSet* GetMenuRoomSet() const { return m_pMenuRoomSet; }
    void SetMenuRoomSet(CTxBasicDominoSet* set) { m_pMenuRoomSet = set; }
    CZelReallocMemMgr* GetGameCmdMemMgr() { return &m_PayloadMemory; }
    // Pixels to device coordinates (-1..1, y up) over the given size.
    void ScreenToDeviceCoords(int x, int y, float& outX, float& outY, int width, int height);

    // Menu command words reach screens as 16-bit text (the Lua menus) and sometimes as 8-bit text:
    // 1 when text, in the form wide names (non-zero 16-bit, 0 8-bit), is the word without regard to
    // case. A null text or word is no match.
    static int IsCommandWord(const void* text, int wide, const char* word);
    // The same for a console message: only a command (type 4) in text form; format 0 is 16-bit.
    static int IsMenuCommand(const void* data, EZelConMsgFormat format, EZelConMsgType type, const char* word);

    // The two rectangles of a menu entry's "new" marker for the entry's box at the engine's time
    // (milliseconds): a small pulsing square left of the entry and its mirror image across x = 0.
    static void GetMenuNewMarkerRects(const VTriple& minimum, const VTriple& maximum, std::int64_t totalTime,
                                      TXGMARKERRECT out[2]);
    // The crash log's line for a switch: "RETIRE: name [text]" for an 8-bit text variant, else
    // "RETIRE: name".
    static CZelString FormatRetireLine(const CZelString& name, const CZelVariant& data);
    // Builds the hand-over block of a switch (record and trailing bytes) into out.
    static void BuildHandOver(CTxBasicDominoSet* set, CTxBasicDominoSet* roomSet, const CZelVariant& data,
                              CZelVariant& out);
    // The record inside an activation's data, or null when the data is none or not a whole record.
    static const TXGHANDOVERRECORD* FindHandOver(const CZelVariant* data);

    // State the screens and tests read.
    int IsActive() const { return m_bActive; }
    int GetConsoleScroll() const { return m_nConsoleScroll; }
    int GetCursorMaterialIndex() const { return m_nCursorMaterial; }
    int IsLeftButtonHeld() const { return m_bLeftButtonHeld; }
    int IsDraggingScrollThumb() const { return m_bDraggingThumb; }
    int GetCursorVisible() const { return m_bCursorVisible; }
    int GetShowFPS() const { return m_bShowFPS; }
    int GetShowPosition() const { return m_bShowPosition; }
    int GetShowVersion() const { return m_bShowVersion; }
    void SetShowVersion(int show) { m_bShowVersion = show != 0; }
    int GetConsoleLinesPerPage() const { return m_nConsoleLinesPerPage; }
    float GetConsoleHeight() const { return m_fConsoleHeight; }
    float GetScrollBarWidth() const { return m_fScrollBarWidth; }
    float GetScrollArrowHeight() const { return m_fScrollArrowHeight; }
    CTxoWnd* GetTextPromptWnd() const { return m_pPromptWnd; }
    CTxoEditWnd* GetTextPromptEdit() const { return m_pPromptEdit; }
    CTxoWnd* GetMessageBoxWnd() const { return m_pMessageWnd; }

protected:
    // No modal window; the prompt and the message box deleted.
    void CloseModalWindows();
    // The console's scroll after the key (the console input table), for a console of count messages.
    int ScrollAfterKey(ZELLONG key, int count) const;
    // Sets the scroll from the cursor's height while the thumb is dragged.
    void DragScrollThumb(float y);
    // The active console of the engine, or null.
    CZelConsole* ActiveConsole() const;
    void ReadDisplayProperties();

    float m_fConsoleHeight = 1.0f;
    float m_fScrollBarWidth = 0.05f;
    float m_fScrollArrowHeight = 0.05f;
    int m_nConsoleLinesPerPage = 17;
    int m_bShowFPS = 0;
    int m_bShowPosition = 0;
    int m_bShowVersion = 0;
    int m_bCursorVisible = 1;
    int m_bDraggingThumb = 0;
    CTxoWnd* m_pPromptWnd = nullptr;
    CTxoEditWnd* m_pPromptEdit = nullptr;
    CTxoWnd* m_pMessageWnd = nullptr;
    CTxoCamera m_Camera;
    int m_bLeftButtonHeld = 0;
    int m_nConsoleScroll = 0;
    int m_nCursorMaterial = 0;
    CZelReallocMemMgr m_PayloadMemory;
    int m_bActive = 0;
    CTxBasicDominoSet* m_pDominoSet = nullptr;
    CTxBasicDominoSet* m_pMenuRoomSet = nullptr;

private:
    CZelVariant m_ActivateText;
    CZelVMaterial* m_pMenuNewMaterial = nullptr; // the core's, taken at activation
};
