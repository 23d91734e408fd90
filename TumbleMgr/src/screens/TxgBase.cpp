// The screen base: hand-over, activation, the modal windows and the game commands that answer
// them, the menu command words in either text width, and the crash-report notes.
#include "TxgBase.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxStockAssets.h"
#include "TxoControls.h"
#include "TxoLists.h"
#include "TxoWnd.h"
#include "vrtReportSettings.h"
#include "zelConsole.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"

#include "TxGameCmdPayload.h"

namespace
{
// The byte length of a scalar variant's value, 0 for the types stored behind a pointer.
ZELDWORD ScalarLength(ZelVarType type)
{
    // GetActivateText reads a result of 0 as "no plain value" and then builds an empty variant.
    switch (type)
    {
    case ZELVAR_CHAR:
        return 1;
    case ZELVAR_SHORT:
        return 2;
    case ZELVAR_LONG:
    case ZELVAR_FLOAT:
    case ZELVAR_BOOL:
        return 4;
    case ZELVAR_DOUBLE:
    case ZELVAR_INT64:
        return 8;
    default:
        return 0;
    }
}

int LowerAscii(int c)
{
    // Only A to Z change, so the comparison doesn't depend on the locale.
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}
} // namespace

CTxgBase::CTxgBase(const CZelString& name) : CZelGameModule(name) {}

CTxgBase::~CTxgBase()
{
    // Covers a screen destroyed with a dialog still open. After CloseModalWindows both pointers
    // are null and the deletes do nothing. The edit field is a child of the prompt window, so its
    // pointer is only cleared.
    delete m_pPromptWnd;
    m_pPromptWnd = nullptr;
    m_pPromptEdit = nullptr;
    delete m_pMessageWnd;
    m_pMessageWnd = nullptr;
}

// Includes the base Init, so a screen's own Init calls this instead of that one. Without a game
// engine both engines are set to null.
void CTxgBase::BindVideo(CZelGameInitParam* param)
{
    CZelGameModule::Init(param);
    CZelGameEngine* engine = GetGameEngine();
    SetVideoEngine(engine != nullptr ? engine->GetVideoEngine() : nullptr);
    SetAudioEngine(engine != nullptr ? engine->GetAudioEngine() : nullptr);
}

void CTxgBase::Destroy()
{
    // The modal windows are top-level windows too: closed here, so the base's deletion of every
    // window and this screen's destructor never both reach them.
    CloseModalWindows();
    CZelGameModule::Destroy();
}

// ---------------------------------------------------------------------------------------------
// Hand-over

void CTxgBase::BuildHandOver(CTxBasicDominoSet* set, CTxBasicDominoSet* roomSet, const CZelVariant& data,
                             CZelVariant& out)
{
    // Builds one block: the fixed record, then nLength bytes of tail for data that lives behind a
    // pointer. Plain values sit in the record itself and have no tail. The two sets travel as bare
    // pointers, so they must outlive the hand-over.
    TXGHANDOVERRECORD record{};
    record.pDominoSet = set;
    record.pMenuRoomSet = roomSet;
    record.nMagic = TXG_HANDOVER_MAGIC;
    record.nType = data.GetType();
    const void* tail = nullptr;
    std::uint32_t tailLength = 0;
    switch (data.GetType())
    {
    case ZELVAR_STRING:
        tail = data.GetPointer();
        // The terminator is counted, so "ab" gives 3 and even an empty text has a tail of 1. A
        // null text gives 0.
        tailLength = tail != nullptr ? data.Strlen() + 1 : 0;
        break;
    case ZELVAR_WSTRING:
        tail = data.GetPointer();
        tailLength = tail != nullptr ? (data.UStrlen() + 1) * sizeof(zelwchar) : 0;
        break;
    case ZELVAR_BINARY:
        // Non-empty data is copied into the tail. Otherwise only the pointer and the length are
        // kept in the record, and the reader tells the two apart by nLength being 0.
        record.nBinaryLength = data.GetLength();
        if (data.GetLength() > 0 && data.GetPointer() != nullptr)
        {
            tail = data.GetPointer();
            tailLength = data.GetLength();
        }
        else
            record.value.pVal = const_cast<void*>(data.GetPointer());
        break;
    case ZELVAR_FLOAT:
        // A vector reports the same type as a single float, so only the presence of a tail tells
        // the reader which one it was.
        if (data.IsVector())
        {
            tail = data.GetPointer();
            tailLength = data.GetLength();
            record.nBinaryLength = data.GetLength();
        }
        else
            record.value = data.GetValue();
        break;
    default:
        record.value = data.GetValue();
        break;
    }
    record.nLength = tailLength;
    std::vector<std::uint8_t> block(sizeof(record) + tailLength);
    std::memcpy(block.data(), &record, sizeof(record));
    if (tailLength > 0)
        std::memcpy(block.data() + sizeof(record), tail, tailLength);
    // The block is local and gone on return, so the variant has to hold its own copy of the bytes.
    out = CZelVariant(block.data(), ZELDWORD(block.size()), 1);
}

// Tells a hand-over from any other activation data and returns null for the latter. The result
// points into the variant's memory, so it is valid only as long as that variant is unchanged.
const TXGHANDOVERRECORD* CTxgBase::FindHandOver(const CZelVariant* data)
{
    // The length is tested before any field is read, which also keeps the subtraction in the next
    // test from wrapping below zero.
    if (data == nullptr || data->GetType() != ZELVAR_BINARY || data->GetPointer() == nullptr ||
        data->GetLength() < sizeof(TXGHANDOVERRECORD))
        return nullptr;
    const auto* record = static_cast<const TXGHANDOVERRECORD*>(data->GetPointer());
    // The tail must fit in what follows the record: with three bytes there, an nLength of 4 is
    // refused.
    if (record->nMagic != TXG_HANDOVER_MAGIC || record->nLength > data->GetLength() - sizeof(TXGHANDOVERRECORD))
        return nullptr;
    return record;
}

CZelString CTxgBase::FormatRetireLine(const CZelString& name, const CZelVariant& data)
{
    CZelString line;
    const auto* text = static_cast<const char*>(data.GetPointer());
    // Only 8-bit text is printed; other data types log the name alone.
    if (data.GetType() == ZELVAR_STRING)
        line.Format("RETIRE: %s [%s]", name.GetString(), text != nullptr ? text : "");
    else
        line.Format("RETIRE: %s", name.GetString());
    return line;
}

void CTxgBase::Retire(const CZelString& name, const CZelVariant& data, ERetireMode mode)
{
    // Logged before wrapping, because the wrapped variant is binary and its text would no longer
    // show in the line.
    vrtExceptionAppLog(FormatRetireLine(name, data).GetString());

    CZelVariant wrapped;
    // The next screen receives this screen's sets in the record. This has to happen while they are
    // still set, as Deactivate clears both.
    BuildHandOver(m_pDominoSet, m_pMenuRoomSet, data, wrapped);
    CZelGameModule::Retire(name, wrapped, mode);
}

// Undoes BuildHandOver's packing and gives back the sender's data, whatever its type. The result
// points at a member, so the next call overwrites it; null means the activation carried no
// hand-over record.
CZelVariant* CTxgBase::GetActivateText(CZelGameActivateParam* param)
{
    const TXGHANDOVERRECORD* record = FindHandOver(param != nullptr ? param->GetData() : nullptr);
    if (record == nullptr)
        return nullptr;
    // One past the record is the first tail byte, matching how BuildHandOver laid out the block.
    const auto* tail = reinterpret_cast<const std::uint8_t*>(record + 1);
    const auto type = static_cast<ZelVarType>(record->nType);
    switch (type)
    {
    case ZELVAR_STRING:
        // The text is cut at the block's end should its terminator be missing.
        {
            const auto* text = reinterpret_cast<const char*>(tail);
            m_ActivateText = std::string(text, strnlen(text, record->nLength)).c_str();
            break;
        }
    case ZELVAR_WSTRING:
    {
        // Copied to a buffer of zelwchar because the tail is raw bytes. One extra zeroed element
        // ends the text even if the sender's terminator is missing, and a partial last character
        // is dropped by the division.
        std::vector<zelwchar> text(record->nLength / sizeof(zelwchar) + 1, 0);
        std::memcpy(text.data(), tail, (record->nLength / sizeof(zelwchar)) * sizeof(zelwchar));
        text.back() = 0;
        m_ActivateText = text.data();
        break;
    }
    case ZELVAR_BINARY:
        if (record->nLength > 0)
            m_ActivateText = CZelVariant(tail, record->nLength, 1);
        else
            m_ActivateText = CZelVariant(record->value.pVal, record->nBinaryLength, 0);
        break;
    case ZELVAR_FLOAT:
        // A tail means a vector of floats; without one the single float is read from the record.
        if (record->nLength > 0)
            m_ActivateText = CZelVariant(ZELVAR_FLOAT, tail, record->nLength);
        else
            m_ActivateText = CZelVariant(ZELVAR_FLOAT, &record->value, 4);
        break;
    default:
        if (ScalarLength(type) > 0)
            m_ActivateText = CZelVariant(type, &record->value, ScalarLength(type));
        else
            m_ActivateText = CZelVariant();
        break;
    }
    return &m_ActivateText;
}

// ---------------------------------------------------------------------------------------------
// Activation and frames

void CTxgBase::Activate(CZelGameActivateParam* param)
{
    CZelGameModule::Activate(param);
    // Without a record the set pointers stay as they are, while a record with null sets clears
    // them.
    if (const TXGHANDOVERRECORD* record = FindHandOver(param != nullptr ? param->GetData() : nullptr))
    {
        m_pDominoSet = record->pDominoSet;
        m_pMenuRoomSet = record->pMenuRoomSet;
    }
    m_nCursorMaterial = 0;
    m_bActive = 1;
    // Loaded here, outside any frame, for the menu's "new" markers (the core keeps it).
    if (TumbleMgr_GetVideoModule() != nullptr)
        m_pMenuNewMaterial = TumbleMgr_GetMenuNewMaterial();
    // Done after the sets are taken over, since the notes name the current domino set.
    UpdateCrashReportNotes();
}

void CTxgBase::Deactivate()
{
    // The sets are only borrowed, so they are dropped without being deleted. Anything that needs
    // them, such as Retire, must run before this.
    m_pDominoSet = nullptr;
    m_pMenuRoomSet = nullptr;
    m_bActive = 0;
    CZelGameModule::Deactivate();
}

void CTxgBase::Action(CZelGameFrameParam* frame)
{
    CZelGameModule::Action(frame);
    UpdateCursorType();
}

void CTxgBase::UpdateCursorType()
{
    // Recomputed each frame from the button state, so it goes back to 0 in the first frame after
    // the release.
    m_nCursorMaterial = m_bLeftButtonHeld ? 1 : 0;
}

void CTxgBase::UpdateCrashReportNotes()
{
    CZelGameEngine* engine = GetGameEngine();
    if (engine == nullptr)
        return;
    // The engine's active module may be another screen than this one, or none; a null one gives an
    // empty name, as does a missing domino set.
    CZelGameModule* active = engine->GetActiveModule();
    CZelString notes;
    notes.Format("updatevrtinternaltext"
                 "Active Game module: %s\r\nLast known puzzle name: %s\r\n",
                 active != nullptr ? active->GetName() : "", m_pDominoSet != nullptr ? m_pDominoSet->GetName() : "");
    T_ZELArray<CZelConsole*>& consoles = engine->GetConsoles();
    // The notes go to each console in the list, which may hold empty entries.
    for (ZELDWORD i = 0; i < consoles.GetSize(); ++i)
        if (consoles[i] != nullptr)
            consoles[i]->SendCmd(notes);
}

void CTxgBase::ScreenToDeviceCoords(int x, int y, float& outX, float& outY, int width, int height)
{
    // Maps pixels to -1..1 with y turned upwards. At 800 by 600, with a render height of 600 too,
    // the point 200, 150 becomes -0.5, 0.5. A zero width or height gives 0 instead of a division
    // by zero.
    outX = width != 0 ? float(x) / float(width) * 2.0f - 1.0f : 0.0f;
    outY = height != 0 ? float(GetRenderHeight() - y) / float(height) * 2.0f - 1.0f : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Game commands and modal windows

void CTxgBase::PostSimpleGameCmd(ZELLONG cmd)
{
    // Sends no data at all, which is how OnGameCmd recognises the first of the two prompt
    // commands.
    PostGameCmd(cmd, nullptr, 0, -1.0f);
}

void CTxgBase::PostPayloadGameCmd(ZELLONG cmd, CTxoGameCmdPayload& payload)
{
    // Into this screen's memory whatever the payload's own allocator: one made without any (the
    // hand's, a script's) would otherwise reach the queue empty, its objects and matrix lost.
    payload.FormatDataInto(&m_PayloadMemory);
    const ZELDWORD size = payload.GetFormattedDataSize();
    // An empty payload is posted with a null pointer, so the receiver sees it exactly like a
    // simple command.
    PostGameCmd(cmd, size != 0 ? m_PayloadMemory.GetData() : nullptr, size, -1.0f);
}

void CTxgBase::CloseModalWindows()
{
    // The modal reference goes first, then each window is taken off the screen's list before it is
    // deleted, so neither is left pointing at freed memory. Calling this with no dialog open does
    // no harm.
    SetModalWindow(nullptr);
    if (m_pPromptWnd != nullptr)
    {
        RemoveWindow(m_pPromptWnd);
        delete m_pPromptWnd;
    }
    m_pPromptWnd = nullptr;
    m_pPromptEdit = nullptr;
    if (m_pMessageWnd != nullptr)
    {
        RemoveWindow(m_pMessageWnd);
        delete m_pMessageWnd;
    }
    m_pMessageWnd = nullptr;
}

void CTxgBase::ShowTextPrompt(const CZelString& caption, const CZelString& initialText)
{
    // One dialog at a time: a prompt or message still open is closed first, and its input is lost.
    CloseModalWindows();
    m_pPromptWnd = new CTxoWnd(VRectangle{-0.6f, -0.3f, 0.6f, 0.3f}, nullptr, this);
    m_pPromptWnd->SetBorder(1);
    m_pPromptWnd->SetBackColor(Color4{0.0f, 0.0f, 0.0f, 0.75f});
    AddWindow(m_pPromptWnd);
    // The rectangles of the children are relative to the dialog, where -1 to 1 spans its own width
    // and height.
    new CTxoButtonWnd(CZelString("OK"), int(TXG_CMD_PROMPT_OK), VRectangle{0.1f, -0.9f, 0.5f, -0.5f}, m_pPromptWnd,
                      this);
    new CTxoButtonWnd(CZelString("Cancel"), int(TXG_CMD_PROMPT_CANCEL), VRectangle{0.6f, -0.9f, 0.95f, -0.5f},
                      m_pPromptWnd, this);
    auto* text = new CTxoStaticWnd(caption, VRectangle{-0.9f, 0.7f, 0.9f, 0.9f}, m_pPromptWnd, this);
    text->SetForeColor(Color4{0.0f, 0.0f, 0.0f, 0.0f});
    text->SetBackColor(Color4{0.0f, 0.0f, 0.0f, 0.0f});
    // The only child whose pointer is kept, because OnGameCmd reads the typed text from it.
    m_pPromptEdit = new CTxoEditWnd(initialText, VRectangle{-0.9f, 0.2f, 0.9f, 0.4f}, m_pPromptWnd, this);
    m_pPromptEdit->SetMaxLength(40);
    SetModalWindow(m_pPromptWnd);
}

void CTxgBase::ShowMessageBox(const CZelString& text, int style)
{
    CloseModalWindows();
    m_pMessageWnd = new CTxoWnd(VRectangle{-0.5f, -0.2f, 0.5f, 0.2f}, nullptr, this);
    m_pMessageWnd->SetBackColor(Color4{0.0f, 0.0f, 0.0f, 0.75f});
    m_pMessageWnd->SetBorder(1);
    AddWindow(m_pMessageWnd);
    // Any style other than TXG_MSGBOX_YESNO gives the single OK button.
    if (style == TXG_MSGBOX_YESNO)
    {
        new CTxoButtonWnd(CZelString("Yes"), int(TXG_CMD_MESSAGE_YES), VRectangle{-0.6f, -0.9f, -0.2f, -0.5f},
                          m_pMessageWnd, this);
        new CTxoButtonWnd(CZelString("No"), int(TXG_CMD_MESSAGE_NO), VRectangle{0.2f, -0.9f, 0.6f, -0.5f},
                          m_pMessageWnd, this);
    }
    else
        new CTxoButtonWnd(CZelString("OK"), int(TXG_CMD_MESSAGE_OK), VRectangle{-0.2f, -0.9f, 0.2f, -0.5f},
                          m_pMessageWnd, this);
    new CTxoStaticWnd(text, VRectangle{-0.9f, -0.3f, 0.9f, 0.9f}, m_pMessageWnd, this);
    SetModalWindow(m_pMessageWnd);
}

void CTxgBase::OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size)
{
    // The cases below close dialogs, so a derived screen that calls this first finds the dialog
    // already gone when it handles the answer.
    CZelGameModule::OnGameCmd(player, cmd, data, size);
    switch (cmd)
    {
    case TXG_CMD_PROMPT_OK:
        // The OK command comes round twice. The button or Enter sends it without data; the typed
        // text is then read and the same command posted again with it. The second arrival carries
        // data and closes the prompt. Closing at once would delete the edit field before its text
        // was read.
        if (data == nullptr || size == 0)
        {
            const CZelString text = m_pPromptEdit != nullptr ? m_pPromptEdit->GetText() : CZelString("");
            CTxoGameCmdPayload payload(&m_PayloadMemory);
            payload.AddTextField(text);
            PostPayloadGameCmd(TXG_CMD_PROMPT_OK, payload);
        }
        else
            CloseModalWindows();
        break;
    case TXG_CMD_PROMPT_CANCEL:
    case TXG_CMD_MESSAGE_OK:
    case TXG_CMD_MESSAGE_YES:
    case TXG_CMD_MESSAGE_NO:
        CloseModalWindows();
        break;
    default:
        break;
    }
}

void CTxgBase::OnCharDown(unsigned char c, EZelKeyboardState state)
{
    CZelGameModule::OnCharDown(c, state);
    // Enter stands for the OK button, but only while the prompt is the modal window; during a
    // message box it does nothing here.
    if (c == ZEL_CHAR_ENTER && m_pPromptWnd != nullptr && GetModalWindow() == m_pPromptWnd)
        PostSimpleGameCmd(TXG_CMD_PROMPT_OK);
}

void CTxgBase::OnCharUp(unsigned char c, EZelKeyboardState state)
{
    CZelGameModule::OnCharUp(c, state);
}

// ---------------------------------------------------------------------------------------------
// Console messages and menu command words

int CTxgBase::IsCommandWord(const void* text, int wide, const char* word)
{
    // Compares the whole text with the word, ignoring ASCII case, and returns 1 or 0. "EXIT"
    // matches "exit"; "exits" fails at its fifth character, where the word has already ended.
    if (text == nullptr || word == nullptr)
        return 0;
    std::size_t i = 0;
    for (;; ++i)
    {
        // Narrow characters are read as unsigned so that bytes above 0x7F don't become negative.
        const int a =
            wide ? int(static_cast<const zelwchar*>(text)[i]) : int(static_cast<const unsigned char*>(text)[i]);
        const int b = static_cast<unsigned char>(word[i]);
        if (a > 0x7F && a != b)
            return 0;
        // A terminator on one side only is a mismatch too, so the loop never reads past the end of
        // the shorter string.
        if (LowerAscii(a) != LowerAscii(b))
            return 0;
        if (a == 0)
            return 1;
    }
}

int CTxgBase::IsMenuCommand(const void* data, EZelConMsgFormat format, EZelConMsgType type, const char* word)
{
    // Only text-format command messages are looked at, and their data is read as wide characters.
    if (type != ZEL_MSG_COMMAND || format != ZEL_MSGFMT_TEXT)
        return 0;
    return IsCommandWord(data, 1, word);
}

int CTxgBase::OnConsoleRecv(CZelEngine* engine, CZelConsole* console, const void* data, EZelConMsgFormat format,
                            EZelConMsgType type, EZelConMsgPriority priority, void* userData)
{
    const int result = CZelGameModule::OnConsoleRecv(engine, console, data, format, type, priority, userData);
    // The game engine has already run its own commands before handing the message on.
    if (engine != nullptr && engine != static_cast<CZelEngine*>(GetGameEngine()))
        engine->OnConsoleRecv(console, data, format, type, priority, userData);
    // Read again after each message, as a command just handled may have changed these properties.
    ReadDisplayProperties();
    return result;
}

void CTxgBase::ReadDisplayProperties()
{
    CZelGameEngine* engine = GetGameEngine();
    if (engine == nullptr)
        return;
    // Gives 0 for a missing property. A value that isn't a bool is turned into text and read as a
    // number, so "2" gives 1, while "0" and a word such as "on" give 0.
    auto flag = [engine](const char* name)
    {
        const CZelVariant* value = engine->GetProperty(CZelString(name));
        if (value == nullptr)
            return 0;
        if (value->GetType() == ZELVAR_BOOL)
            return value->GetBool() ? 1 : 0;
        return std::atoi(value->Format().GetString()) != 0 ? 1 : 0;
    };
    m_bShowFPS = flag("showfps");
    m_bShowPosition = flag("showposition");
}

void CTxgBase::OnActiveConsoleChanged(CZelConsole* previous, CZelConsole* current)
{
    CZelGameModule::OnActiveConsoleChanged(previous, current);
    // The offset applied to the previous console's text, so the new one starts unscrolled.
    m_nConsoleScroll = 0;
}
