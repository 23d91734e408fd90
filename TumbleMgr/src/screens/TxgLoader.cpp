// The loader screen: opening, the saved game's checks, the background load, the hand-over and
// the restore of a saved game's state.
#include "TxgLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <strings.h>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxContentPack.h"
#include "TxDominoSet.h"
#include "TxGameCmdPayload.h"
#include "TxMachine.h"
#include "TxMatrix.h"
#include "TxPlayerProfile.h"
#include "TxResources.h"
#include "TxSaveEngine.h"
#include "TxStartup.h"
#include "TxStream.h"
#include "TxUnlockItem.h"
#include "TxVariant.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "TxgMainPlay.h"
#include "vrtReportSettings.h"
#include "zelCRC32.h"
#include "zelFile.h"
#include "zelGUID.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelMemoryStream.h"
#include "zelPlayer.h"
#include "zelVFont.h"
#include "zelVModel.h"

// The four kTxLoadFailed texts are reasons given to Fail, which logs them and passes them on to
// the LoadFailed screen. The last text is shown by the loader itself in a message box, after which
// the puzzle loads from its start.
const char* const kTxLoadFailedCorrupt = "The domino set is inaccessible or corrupt.";
const char* const kTxLoadFailedNoCameras = "The domino set does not have any cameras.";
const char* const kTxLoadFailedNoDominoes = "The domino set does not have any dominoes.";
const char* const kTxLoadFailedNoLongerExists = "The domino set no longer exists.";
const char* const kTxLoaderPuzzleChanged = "The puzzle for this saved game has changed since you\nsaved it. You "
                                           "must start the puzzle over again to continue.";

namespace
{

// The kinds a saved object record may name.
constexpr std::uint32_t kReplayKinds = 0x251238Fu;
// The load flags of a puzzle: the worker, and the two the level's reader interprets.
constexpr ZELDWORD kLoadFlags = TX_LOAD_IN_BACKGROUND | 0x10 | 0x20;
// Tag of the console record that carries the load's progress as one float; OnConsoleRecv picks it
// out.
constexpr ZELDWORD kProgressTag = 0xD0000100u;
// Twelve characters, compared without the terminating zero, so the length 12 in IsGear has to
// change together with this name.
constexpr const char* kGearConstructor = "CreateTxGear";
// The loading panel (left, bottom, right, top in device units) round the caption and the bar, and
// how much of the backdrop it darkens.
constexpr float kPanel[4] = {-0.34f, -0.08f, 0.34f, 0.2f};
// Blended over the backdrop as black, this leaves 0.35 of the backdrop's brightness under the
// panel.
constexpr float kPanelAlpha = 0.65f;

// Asks for the first match and stops there; the iterator is needed by the call but its position is
// thrown away.
bool HasObjectOfKind(CTxBasicDominoSet* set, std::uint32_t kind)
{
    CTxWorldObjectIterator iterator;
    return set->GetFirstObject(kind, iterator) != nullptr;
}

// Works on a copy, so the caller's path keeps its separators. A null string becomes an empty one,
// which lets callers build a std::string from the result.
CZelString Slashed(const CZelString& path)
{
    std::string text = path.GetString() != nullptr ? path.GetString() : "";
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return CZelString(text.c_str());
}

// Same file name for the game: separators either way, letters without regard to case.
bool SamePathInGame(const CZelString& a, const CZelString& b)
{
    // "Puzzles\A.set" and "puzzles/a.set" compare equal here. The temporaries made by Slashed live
    // until the whole expression ends, so both pointers hold through the comparison.
    return strcasecmp(Slashed(a).GetString(), Slashed(b).GetString()) == 0;
}

// The player profile of the engine's self player, or null.
CTxoPlayerProfile* SelfProfile(CZelGameEngine* engine)
{
    CZelPlayer* player = engine != nullptr ? engine->GetSelfPlayer() : nullptr;
    return player != nullptr ? TxGetPlayerProfile(player) : nullptr;
}

// Reads exactly count bytes of the current record's data (its whole data is consumed).
bool ReadRecordData(CTxStream* stream, void* out, ZELDWORD count)
{
    const ZELDWORD size = stream->GetInputChunkDataSize();
    // A record that is too short is refused before any byte is read, so out keeps the caller's
    // default and the caller can still skip the data whole.
    if (size < count)
        return false;
    // The buffer takes the record's full size rather than count: an 8-byte record read with a
    // count of 4 yields its first 4 bytes, and the stream still ends up at the next record.
    std::vector<std::uint8_t> bytes(size);
    if (size != 0 && stream->ReadChunkData(bytes.data()) != size)
        return false;
    std::memcpy(out, bytes.data(), count);
    stream->SetProcessedChunkFlag(1);
    return true;
}

// Uses the size from the last header read, so it must run straight after ReadChunkHeader, before
// any of the data has been consumed.
void SkipRecordData(CTxStream* stream)
{
    const ZELDWORD size = stream->GetInputChunkDataSize();
    if (size != 0)
        stream->FastForward(size);
}

// The end position of the record whose header was just read.
ZELDWORD RecordEnd(CTxStream* stream)
{
    // Has to be taken before any data is read: with 100 bytes processed after the header and 40
    // bytes of data the end is 140, but 10 bytes later the same sum would give 150.
    return stream->GetTotalBytesProcessed() + stream->GetInputChunkDataSize();
}

// An object counts as a gear by its script constructor property, not by its kind. The type and the
// exact length are tested first, so the comparison cannot run past the stored bytes.
bool IsGear(CTxWorldObject* object)
{
    CTxVariant* constructor = object->GetProperty("ScriptConstructorParam", nullptr);
    if (constructor == nullptr || constructor->GetType() != TXVAR_BINARY || constructor->GetLength() != 12)
        return false;
    const void* bytes = constructor->GetRecord().value.pVal;
    return bytes != nullptr && std::memcmp(bytes, kGearConstructor, 12) == 0;
}

// In test mode the play screen lends the loader a reference of the level it kept whenever it
// restarts from a saved game; a saved game that cannot be restored gives it back.
void GiveBackLentLevel()
{
    if (!IsTestMode())
        return;
    CTxgMainPlay* play = FindMainPlay();
    // Drops one reference and leaves the play screen's own pointer as it is, so this may run just
    // once for each reference lent.
    if (CTxBasicDominoSet* kept = play != nullptr ? play->GetKeptDominoSet() : nullptr)
        kept->Release();
}

} // namespace

// Turns the path stored in a saved game into a file to open, or an empty string when it is
// refused. A relative path is taken from the install folder; an absolute one must begin with the
// user folder. The result has forward slashes.
CZelString TxResolveSavedLevelPath(const CZelString& stored, const CZelString& installFolder,
                                   const CZelString& userFolder)
{
    const std::string path = Slashed(stored).GetString();
    if (path.empty())
        return CZelString();
    // A drive path such as "C:/x" counts as absolute too. It is then refused, because an accepted
    // path must begin with a user folder that itself starts with '/'.
    const bool absolute = path[0] == '/' || (path.size() > 1 && path[1] == ':');
    // Every ".." must stay inside the folder the path is taken from.
    auto staysInside = [](const std::string& rest)
    {
        // Depth counts the folders entered so far. "a/../b" goes 1, 0, 1 and passes; "a/../../b"
        // goes 1, 0, -1 and is refused at the second "..", even though a later part would bring
        // the depth back up.
        int depth = 0;
        std::size_t at = 0;
        while (at <= rest.size())
        {
            // With no slash left, find returns npos and the minimum turns that into the string's
            // end. The next start then lies past the end and stops the loop.
            const std::size_t next = std::min(rest.find('/', at), rest.size());
            const std::string part = rest.substr(at, next - at);
            if (part == "..")
            {
                if (--depth < 0)
                    return false;
            }
            else if (!part.empty() && part != ".")
                ++depth;
            at = next + 1;
        }
        return true;
    };
    // The two strings are simply joined, so the install folder has to bring its own trailing
    // separator.
    if (!absolute)
        return staysInside(path) ? installFolder + CZelString(path.c_str()) : CZelString();
    const std::string user = Slashed(userFolder).GetString();
    if (user.empty() || user[0] != '/' || path.compare(0, user.size(), user) != 0 ||
        !staysInside(path.substr(user.size())))
        return CZelString();
    return CZelString(path.c_str());
}

// Decides from record headers alone: the saved game record must come first, or second behind a
// player profile. A file that cannot be opened or has no record gives false.
bool TxIsSavedGameFile(const CZelString& fileName)
{
    CTxFileStream stream(fileName, TX_FILESTREAM_READ);
    if (!stream.IsValid() || stream.ReadChunkHeader() == 0)
        return false;
    if (stream.GetInputChunkTag() == TX_CHUNK_PLAYER_PROFILE)
    {
        SkipRecordData(&stream);
        if (stream.ReadChunkHeader() == 0)
            return false;
    }
    return stream.GetInputChunkTag() == TX_CHUNK_SAVED_GAME;
}

// Roughly the reverse of TxResolveSavedLevelPath for installed levels: with the install folder
// "/opt/game/", "/opt/game/puzzles/a.set" becomes "puzzles\a.set". A file elsewhere keeps its full
// path and its slashes. The prefix is matched with regard to case.
CZelString TxLoadedPathInGame(const CZelString& fileName, const CZelString& installFolder)
{
    std::string name = fileName.GetString() != nullptr ? fileName.GetString() : "";
    const std::string install = installFolder.GetString() != nullptr ? installFolder.GetString() : "";
    if (!install.empty() && name.compare(0, install.size(), install) == 0)
    {
        name.erase(0, install.size());
        for (char& c : name)
            if (c == '/')
                c = '\\';
    }
    return CZelString(name.c_str());
}

CTxgLoader::CTxgLoader() : CTxgBase(CZelString("Loader"))
{
    MatIdentity(m_BackdropView);
}

CTxgLoader::~CTxgLoader()
{
    // Covers a loader that is destroyed while it still holds its streams, without a Deactivate
    // before.
    ReleaseStreams();
}

// The backdrop is loaded once here and kept across activations until Destroy.
void CTxgLoader::Init(CZelGameInitParam* param)
{
    BindVideo(param);
    LoadBackdropSet();
}

void CTxgLoader::Destroy()
{
    if (m_pBackdropSet != nullptr)
        TumbleMgr_DestroyObject(m_pBackdropSet);
    m_pBackdropSet = nullptr;
    CTxgBase::Destroy();
}

void CTxgLoader::LoadBackdropSet()
{
    if (m_pBackdropSet != nullptr)
        return;
    // A missing backdrop file is not an error: the pointer stays null, Activate sets a black clear
    // colour and Render leaves the backdrop out.
    CTxFileStream stream(GetDataPath() + "loader.set", TX_FILESTREAM_READ);
    if (!stream.IsValid())
        return;
    // The flags leave out TX_LOAD_IN_BACKGROUND, so the set comes back as the return value. The
    // stream lives on the stack and must not be needed after this method.
    m_pBackdropSet = TumbleMgr_Load(&stream, stream.GetTotalStreamSize(), nullptr, 0);
    // The backdrop is drawn by this screen alone, so no set is left active after loading it.
    TumbleMgr_SetActiveDominoSet(nullptr);
}

// Prepares the view, opens the file named by the activation text and looks at its first records to
// choose the way on: a saved game goes through OpenSavedGame, anything else straight to
// StartBackgroundLoad.
void CTxgLoader::Activate(CZelGameActivateParam* param)
{
    CTxgBase::Activate(param);
    // The level the previous screen left in hand. OpenSavedGame either rewinds it for reuse or
    // lets it go.
    m_pCarriedSet = GetDominoSet();

    MatIdentity(m_BackdropView);
    if (auto* backdrop = dynamic_cast<CTxBasicDominoSet*>(m_pBackdropSet))
    {
        CTxWorldObjectIterator iterator;
        if (CTxWorldObject* checkpoint = backdrop->GetFirstObject(TX_HINT_CHECKPOINT, iterator))
        {
            // Negating two of the three axes is a half turn about the third, so the matrix stays a
            // proper rotation; elements 4 to 6 and the position in 12 to 14 are kept. The inverse
            // of the checkpoint's turned placement is the view matrix.
            float orientation[16];
            std::memcpy(orientation, checkpoint->GetMatrix(), sizeof orientation);
            for (int i : {0, 1, 2, 8, 9, 10})
                orientation[i] = -orientation[i];
            MatInvert(orientation, m_BackdropView);
        }
    }
    else if (GetVideoEngine() != nullptr)
        gfxClearColor(0.0f, 0.0f, 0.0f, 0.0f);

    const CZelVariant* text = GetActivateText(param);
    // Activation text that is missing or not a string gives a null path, and the stream is then
    // opened with an empty name.
    const char* path =
        text != nullptr && text->GetType() == ZELVAR_STRING ? static_cast<const char*>(text->GetPointer()) : nullptr;
    // Streams left from an earlier activation must go before the pointer is overwritten, or their
    // references would be lost.
    ReleaseStreams();
    m_pLoadStream = new CTxFileStream(CZelString(path != nullptr ? path : ""), TX_FILESTREAM_READ);
    {
        // OnConsoleRecv writes these fields under the same lock. Clearing the pending result also
        // makes OnGameCmd ignore a hand-over command left from an earlier load.
        std::lock_guard<std::mutex> hold(m_LoadLock);
        m_fProgress = 0.0f;
        m_nRedrawFrames = 2;
        m_pPendingSet = nullptr;
        m_bResultPending = 0;
    }
    m_bMessageShown = 0;

    if (m_pLoadStream->IsValid() && m_pLoadStream->ReadChunkHeader() != 0)
    {
        if (m_pLoadStream->GetInputChunkTag() == TX_CHUNK_PLAYER_PROFILE)
        {
            // A saved game begins with the player's profile: it becomes the player's.
            CZelPlayer* player = GetGameEngine() != nullptr ? GetGameEngine()->GetSelfPlayer() : nullptr;
            if (player != nullptr)
            {
                auto* profile = new CTxoPlayerProfile();
                // The header just read has moved the stream on, and the profile reads itself from
                // the beginning of the file.
                m_pLoadStream->Rewind();
                profile->Load(CZelString(path), m_pLoadStream);
                // The old profile dies here, so a pointer to it fetched before this activation
                // must not be used afterwards.
                delete player->GetPlayerData();
                player->SetPlayerData(profile);
            }
            // Without a player the profile was not read, and with one the stream stands wherever
            // its reader stopped. Rewinding and skipping the first record reaches the second
            // header in both cases.
            m_pLoadStream->Rewind();
            if (m_pLoadStream->ReadChunkHeader() != 0)
                SkipRecordData(m_pLoadStream);
            // A file holding nothing but a profile is no saved game and is handed to the ordinary
            // load from its start.
            if (m_pLoadStream->ReadChunkHeader() == 0)
            {
                m_pLoadStream->Rewind();
                StartBackgroundLoad();
                return;
            }
        }
        if (m_pLoadStream->GetInputChunkTag() == TX_CHUNK_SAVED_GAME)
        {
            // OpenSavedGame scans from the first record and skips the profile itself, as it does
            // other tags it has no use for.
            m_pLoadStream->Rewind();
            OpenSavedGame(SelfProfile(GetGameEngine()));
            return;
        }
        m_pLoadStream->Rewind();
    }
    StartBackgroundLoad();
}

// Finds the level's path and checksum in the saved game, checks the level file against them, then
// gets the level by the cheapest way: the one kept by the play screen, the one already in hand, or
// a new background load.
void CTxgLoader::OpenSavedGame(CTxoPlayerProfile* /*profile*/)
{
    CZelString storedPath;
    ZELDWORD storedChecksum = 0;
    bool havePath = false;
    const ZELDWORD total = m_pLoadStream->GetTotalStreamSize();
    // Stops once both values are known. A checksum of zero counts as not found, so the scan then
    // runs to the end. The header is read before that test, so one header too many may be
    // consumed; the Rewind after the loop makes up for it.
    while (m_pLoadStream->GetTotalBytesProcessed() < total && m_pLoadStream->ReadChunkHeader() != 0 &&
           !(havePath && storedChecksum != 0))
    {
        switch (m_pLoadStream->GetInputChunkTag())
        {
        case TX_CHUNK_SAVED_GAME:
            break; // its children follow
        case TX_CHUNK_SAVE_LEVEL_PATH:
        {
            const char* name = m_pLoadStream->GetInputChunkName();
            storedPath = name != nullptr ? name : "";
            havePath = !storedPath.IsEmpty();
            SkipRecordData(m_pLoadStream);
            break;
        }
        case TX_CHUNK_SAVE_LEVEL_CRC:
            // A checksum record that is too short leaves the value at zero.
            if (!ReadRecordData(m_pLoadStream, &storedChecksum, sizeof storedChecksum))
                SkipRecordData(m_pLoadStream);
            break;
        default:
            SkipRecordData(m_pLoadStream);
            break;
        }
    }
    m_pLoadStream->Rewind();

    // Without a level name there is nothing to restore onto, so the level in hand is given up and
    // the player returns to the level selection.
    if (!havePath)
    {
        GiveBackLentLevel();
        if (auto* carried = dynamic_cast<CDominoSet*>(m_pCarriedSet))
        {
            // EndSimulation gets 0 in this method where a level is given up and 1 where it is
            // rewound to be used again.
            carried->EndSimulation(0);
            carried->Release();
        }
        m_pCarriedSet = nullptr;
        // The screen's own pointer has to be cleared as well, since the reference behind it may
        // just have been released.
        SetDominoSet(nullptr);
        Retire(CZelString("LevelSelect"), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
        return;
    }

    // A stored path never leads outside the installation (or the user's own puzzles).
    const CZelString levelFile = TxResolveSavedLevelPath(storedPath, GetInstallPath(), GetUserFolderPath());
    if (levelFile.IsEmpty())
    {
        GiveBackLentLevel();
        LogToConsoles(TX_MSG_ERROR, "The saved game names a level outside the game's folders: %s",
                      storedPath.GetString());
        Fail(kTxLoadFailedCorrupt);
        return;
    }
    if (!zelDoesFileExist(levelFile.GetString()))
    {
        GiveBackLentLevel();
        Fail(kTxLoadFailedNoLongerExists);
        return;
    }

    ZELDWORD checksum = 0;
    // A checksum that cannot be calculated is treated like one that differs: the saved state is
    // not applied to a level that may not match it.
    if (!zelCalcFileChecksum32(levelFile.GetString(), checksum) || checksum != storedChecksum)
    {
        GiveBackLentLevel();
        ShowMessageBox(CZelString(kTxLoaderPuzzleChanged), TXG_MSGBOX_OK);
        m_bMessageShown = 1;
        // The saved game's file is only closed: it stays on disk for the player.
        m_pLoadStream->Release();
        // The level file is opened now but read only after the player confirms the message, when
        // OnGameCmd calls StartBackgroundLoad. As m_pSavedGameStream stays null, HandOver then
        // starts the puzzle afresh with LevelIntro.
        m_pLoadStream = new CTxFileStream(levelFile, TX_FILESTREAM_READ);
        return;
    }

    // The reference moves over, so ReleaseStreams still releases it once. A non-null
    // m_pSavedGameStream is also what tells HandOver to restore a state.
    m_pSavedGameStream = m_pLoadStream;
    m_pLoadStream = nullptr;

    // In test mode the level the play screen kept for its reload is rewound when the state names
    // it; the reference the play screen lent for the reload goes back otherwise.
    if (IsTestMode())
    {
        CTxgMainPlay* play = FindMainPlay();
        CTxBasicDominoSet* kept = play != nullptr ? play->GetKeptDominoSet() : nullptr;
        if (kept != nullptr)
        {
            auto* level = dynamic_cast<CDominoSet*>(kept);
            if (level != nullptr && SamePathInGame(kept->GetLoadedPathInGame(), storedPath))
            {
                level->EndSimulation(1);
                // StartBackgroundLoad, which normally sets this name, is bypassed here, and
                // HandOver derives the set's path in the game from it.
                m_strLoadingFileName = levelFile;
                HandOver(kept);
                return;
            }
            kept->Release();
        }
    }
    // The puzzle already in hand is rewound rather than read again (in test mode too: a level
    // handed to the loader is never left behind).
    if (m_pCarriedSet != nullptr)
    {
        auto* carried = dynamic_cast<CDominoSet*>(m_pCarriedSet);
        if (m_pCarriedSet->GetLoadedPathInGame().IsEmpty())
            m_pCarriedSet = nullptr;
        else if (carried != nullptr && SamePathInGame(m_pCarriedSet->GetLoadedPathInGame(), storedPath))
        {
            CTxBasicDominoSet* set = m_pCarriedSet;
            carried->EndSimulation(1);
            // Set by hand for the same reason as with the kept level: HandOver needs the name and
            // no load is started.
            m_strLoadingFileName = levelFile;
            HandOver(set);
            return;
        }
        else
        {
            if (carried != nullptr)
                carried->EndSimulation(0);
            // The level in hand is a different puzzle, so its reference is dropped before the
            // right one is loaded.
            m_pCarriedSet->Release();
            m_pCarriedSet = nullptr;
        }
    }

    // From here both streams are in use: this one is read by the load, while the saved game waits
    // in its own stream for RestoreSavedGame.
    m_pLoadStream = new CTxFileStream(levelFile, TX_FILESTREAM_READ);
    StartBackgroundLoad();
}

// Starts the worker and returns at once. The set does not come from the return value but later as
// a TX_CHUNK_LOAD_RESULT record, which OnConsoleRecv turns into a game command.
void CTxgLoader::StartBackgroundLoad()
{
    if (m_pLoadStream == nullptr)
        return;
    m_strLoadingFileName = m_pLoadStream->GetFileName();
    // Must be set before the load starts: the worker can deliver its result at any moment after
    // that, and OnConsoleRecv drops a result that arrives while this is 0.
    m_bLoading = 1;
    TumbleMgr_Load(m_pLoadStream, m_pLoadStream->GetTotalStreamSize(), TxGetStandardTemplateSet(), kLoadFlags);
}

// Takes the worker's records from the console. It just stores values and posts a command; checking
// the level and changing screens wait for OnGameCmd. A record in chunk format returns 1 even when
// its tag is unknown.
int CTxgLoader::OnConsoleRecv(CZelEngine* engine, CZelConsole* console, const void* data, EZelConMsgFormat format,
                              EZelConMsgType type, EZelConMsgPriority priority, void* userData)
{
    if (CZelGameModule::OnConsoleRecv(engine, console, data, format, type, priority, userData) != 0)
        return 1;
    if (format != ZEL_MSGFMT_CHUNKS || data == nullptr)
        return 0;
    // The data begins with its own size, which bounds the stream built over it. Copying the word
    // out avoids relying on the data's alignment.
    ZELDWORD size = 0;
    std::memcpy(&size, data, sizeof size);
    CZelMemoryStream stream(data, size, 0);
    if (stream.ReadChunkHeader() == 0)
        return 1;
    const ZELDWORD tag = stream.GetInputChunkTag();
    if (tag == kProgressTag)
    {
        float value = 0.0f;
        if (stream.GetInputChunkDataSize() >= sizeof value && stream.ReadDirect(sizeof value, &value) == sizeof value)
        {
            std::lock_guard<std::mutex> hold(m_LoadLock);
            // Progress does not run backwards: after 0.4 a record of 0.3 leaves 0.4. NaN and
            // infinity are dropped, as they would spoil the bar's width for the rest of the load.
            if (std::isfinite(value))
                m_fProgress = std::max(m_fProgress, value);
            m_nRedrawFrames = 2;
        }
    }
    else if (tag == TX_CHUNK_LOAD_RESULT)
    {
        // The set travels as the bytes of its address. Starting from zero, a record shorter than 8
        // bytes leaves the rest at zero, and an empty or unreadable one gives null, which
        // OnGameCmd reports as a failed load.
        std::uint64_t address = 0;
        const ZELDWORD length = std::min<ZELDWORD>(stream.GetInputChunkDataSize(), sizeof address);
        if (length != 0 && stream.ReadDirect(length, &address) != length)
            address = 0;
        auto* set = reinterpret_cast<CTxBasicDominoSet*>(static_cast<std::uintptr_t>(address));
        std::lock_guard<std::mutex> hold(m_LoadLock);
        // One result per started load; a record of anyone else's load is not this screen's.
        if (!m_bLoading)
            return 1;
        m_bLoading = 0;
        // Remembered as well as posted: OnGameCmd checks the command against it, and Deactivate
        // can destroy the set if the command is never handled.
        m_pPendingSet = set;
        m_bResultPending = 1;
        CTxoGameCmdPayload payload(GetGameCmdMemMgr());
        payload.AddPtrField(set);
        PostPayloadGameCmd(TXG_CMD_LOADER_HAND_OVER, payload);
    }
    return 1;
}

// Handles two commands: the hand-over of a finished load, and the player's confirmation that a
// changed puzzle is to be started over.
void CTxgLoader::OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size)
{
    CTxgBase::OnGameCmd(player, cmd, data, size);
    if (cmd == TXG_CMD_LOADER_HAND_OVER && data != nullptr)
    {
        // The flat form: the end byte of the (empty) object records, then the one pointer field.
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        void* pointer = nullptr;
        // A command of another shape leaves the pointer null, and that is then compared with the
        // pending set like any other value.
        if (size >= 1 + TX_FIELD_POINTER_SIZE && bytes[0] == TX_PAYLOAD_END)
            std::memcpy(&pointer, bytes + 1 + TX_FIELD_SIZE_WORD, sizeof pointer);
        auto* set = static_cast<CTxBasicDominoSet*>(pointer);
        {
            std::lock_guard<std::mutex> hold(m_LoadLock);
            // The pointer is not followed until it matches the pending set. A command from an
            // earlier load, whose set may be gone, is dropped here.
            if (!m_bResultPending || set != m_pPendingSet)
                return;
            // From here on this method answers for the set. Were it still pending, Deactivate
            // could take it for an orphan.
            m_pPendingSet = nullptr;
            m_bResultPending = 0;
        }
        if (set == nullptr)
        {
            Fail(kTxLoadFailedCorrupt);
            return;
        }
        // A refused level is destroyed, never left behind on the core's list.
        if (!HasObjectOfKind(set, TX_HINT_CHECKPOINT))
        {
            TumbleMgr_DestroyObject(set);
            Fail(kTxLoadFailedNoCameras);
            return;
        }
        if (!HasObjectOfKind(set, TX_HINT_DOMINO))
        {
            TumbleMgr_DestroyObject(set);
            Fail(kTxLoadFailedNoDominoes);
            return;
        }
        HandOver(set);
    }
    else if (cmd == TXG_CMD_MESSAGE_OK && m_bMessageShown)
    {
        CloseModalWindows();
        m_bMessageShown = 0;
        // Loads from the level stream that OpenSavedGame opened when it showed the message.
        StartBackgroundLoad();
    }
}

// Ends the screen for a level that cannot be used. Retire only asks for the change of screen, so
// callers return straight after this.
void CTxgLoader::Fail(const char* reason)
{
    const char* file = m_strLoadingFileName.GetString();
    LogToConsoles(TX_MSG_ERROR, "Could not load the domino set '%s': %s\n", file != nullptr ? file : "", reason);
    SetDominoSet(nullptr);
    Retire(CZelString("LoadFailed"), CZelVariant(reason), ZEL_RETIRE_DEACTIVATE);
}

void CTxgLoader::HandOver(CTxBasicDominoSet* set)
{
    // This path is what SamePathInGame later compares with a saved game's level to decide whether
    // the set can be rewound, so it is set before either way on.
    set->SetLoadedPathInGame(TxLoadedPathInGame(m_strLoadingFileName, GetInstallPath()).GetString());
    if (CZelVModel* model = set->GetModel())
        model->BindUnboundMaterials();
    if (m_pSavedGameStream != nullptr)
    {
        RestoreSavedGame(set);
        return;
    }
    // The set must be in place before the change of screen is requested; a restored game does the
    // same at the end of RestoreSavedGame.
    SetDominoSet(set);
    RetireWithSet(set, "LevelIntro");
}

void CTxgLoader::RetireWithSet(CTxBasicDominoSet* set, const char* next)
{
    // The demo's closing level overrides the screen the caller asked for, and DemoEnding is given
    // the play screen's module.
    if (set->IsDemoEndCutsceneSet())
    {
        CZelVariant play(static_cast<const void*>(FindGameModule("MainPlay")), 0, 0);
        Retire(CZelString("DemoEnding"), play, ZEL_RETIRE_DEACTIVATE);
        return;
    }
    Retire(CZelString(next), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
}

// Applies the saved records to a level whose simulation has been started, then recalculates what
// depends on several objects, and goes to MainPlay without the level's introduction.
void CTxgLoader::RestoreSavedGame(CTxBasicDominoSet* set)
{
    try
    {
        if (CTxoPlayerProfile* profile = SelfProfile(GetGameEngine()))
            profile->LearnJournalEntries(set);
        if (auto* level = dynamic_cast<CDominoSet*>(set))
            level->BeginSimulation();
        if (CTxgMainPlay* play = FindMainPlay())
        {
            play->DismissAllUIAnimations();
            play->DismissAllTextBubbles();
        }

        CTxStream* stream = m_pSavedGameStream;
        stream->Rewind();
        float elapsed = 0.0f;
        const ZELDWORD total = stream->GetTotalStreamSize();
        while (stream->GetTotalBytesProcessed() < total && stream->ReadChunkHeader() != 0)
        {
            // Taken right after the header, before a reader consumes data. For TX_CHUNK_SAVED_GAME
            // it would span the nested records too, which is why the catch-up at the loop's end
            // leaves that tag out.
            const ZELDWORD end = RecordEnd(stream);
            switch (stream->GetInputChunkTag())
            {
            case TX_CHUNK_SAVED_GAME:
                break;
            case TX_CHUNK_SAVE_TIME:
                if (!ReadRecordData(stream, &elapsed, sizeof elapsed))
                    SkipRecordData(stream);
                break;
            case TX_CHUNK_SAVE_OBJECT:
                RestoreObjectReplay(set, stream, end);
                break;
            case TX_CHUNK_SAVE_PLACED:
                RestoreToyBoxPlacement(set, stream, end);
                break;
            case TX_CHUNK_SAVE_REMOVED:
                RestoreRemovedObject(set, stream, end);
                break;
            case TX_CHUNK_SAVE_GROUP:
                RestoreGroupReplay(set, stream, end);
                break;
            default:
                SkipRecordData(stream);
                break;
            }
            // A reader that stopped short leaves the rest of its record behind.
            if (stream->GetTotalBytesProcessed() < end && stream->GetInputChunkTag() != TX_CHUNK_SAVED_GAME)
                stream->FastForward(end - stream->GetTotalBytesProcessed());
        }
        // Set after the records, since removing an object stamps the current time. A value that is
        // not finite falls back to zero.
        set->SetElapsedTime(std::isfinite(elapsed) ? elapsed : 0.0f);

        CTxWorldObjectIterator iterator;
        // Gears wait until the records have been applied, so that a hinge is not connected while
        // its neighbours still lack their saved state.
        for (CTxWorldObject* object = set->GetFirstObject(TX_HINT_WORLD_OBJECT, iterator); object != nullptr;
             object = set->GetNextObject(iterator))
            if (IsGear(object))
                object->UpdateHingeConnection();
        // Laser and circuit paths run across objects, so they too are worked out once, after the
        // last record.
        set->RecalculateLaserPaths();
        set->RecalculateCircuitPaths();

        SetDominoSet(set);
        RetireWithSet(set, "MainPlay");
    }
    catch (...)
    {
        // The failure is logged with the level's path and passed on, so the caller still sees the
        // exception and no screen change is requested here.
        CZelString line;
        line.Format("Failed to load replay information for %s", set->GetLoadedPathInGame().GetString());
        vrtExceptionAppLog(line.GetString());
        throw;
    }
}

// Finds the object by the record's name or, failing that, by the number in a nested
// TX_CHUNK_DOMINO_ID record, and lets it read the rest up to end.
void CTxgLoader::RestoreObjectReplay(CTxBasicDominoSet* set, CTxStream* stream, ZELDWORD end)
{
    const char* name = stream->GetInputChunkName();
    CTxWorldObject* object = name != nullptr && name[0] != 0 ? set->GetObject(name, nullptr, kReplayKinds) : nullptr;
    if (object != nullptr)
    {
        object->LoadReplayData(stream, end);
        return;
    }
    while (stream->GetTotalBytesProcessed() < end && stream->ReadChunkHeader() != 0)
    {
        if (stream->GetInputChunkTag() != TX_CHUNK_DOMINO_ID)
        {
            SkipRecordData(stream);
            continue;
        }
        std::int32_t id = 0;
        if (!ReadRecordData(stream, &id, sizeof id))
            return;
        // The first number decides, found or not. Whatever is unread when this returns is skipped
        // by the loop in RestoreSavedGame.
        if (CTxWorldObject* byId = set->GetObject(long(id)))
            byId->LoadReplayData(stream, end);
        return;
    }
}

// Groups are looked up by name alone. With no name or no such group nothing is read, and the
// caller's loop steps over the record.
void CTxgLoader::RestoreGroupReplay(CTxBasicDominoSet* set, CTxStream* stream, ZELDWORD end)
{
    const char* name = stream->GetInputChunkName();
    if (name == nullptr || name[0] == 0)
        return;
    if (CTxWorldObjectGroup* group = set->GetGroup(name, nullptr))
        group->LoadReplayData(stream, end);
}

void CTxgLoader::RestoreRemovedObject(CTxBasicDominoSet* set, CTxStream* stream, ZELDWORD end)
{
    const char* name = stream->GetInputChunkName();
    CTxWorldObject* object = name != nullptr && name[0] != 0 ? set->GetObject(name, nullptr, kReplayKinds) : nullptr;
    // Negative means that no time was read; such a record is ignored below.
    float time = -1.0f;
    while (stream->GetTotalBytesProcessed() < end && stream->ReadChunkHeader() != 0)
    {
        switch (stream->GetInputChunkTag())
        {
        case TX_CHUNK_DOMINO_ID:
        {
            std::int32_t id = 0;
            // A number takes precedence over the name: if it finds nothing, the object found by
            // name is dropped too.
            if (ReadRecordData(stream, &id, sizeof id))
                object = set->GetObject(long(id));
            else
                SkipRecordData(stream);
            break;
        }
        case TX_CHUNK_SAVE_REMOVED_TIME:
            if (!ReadRecordData(stream, &time, sizeof time))
                SkipRecordData(stream);
            break;
        default:
            SkipRecordData(stream);
            break;
        }
    }
    // Written as a negated comparison so that NaN is refused along with negative times.
    if (object == nullptr || !(time >= 0.0f))
        return;
    object->SetSimulationEndTime(time);
    set->RemoveWorldObject(object, 0, 1);
    // The removal stamps the run's current time, which is not restored yet: the saved time wins.
    object->SetSimulationEndTime(time);
    // The list must hold the object just once, so it is searched first and the object added only
    // if the removal did not already put it there.
    T_ZELArray<CTxWorldObject*>& removed = set->GetObjectsRemovedDuringSimulation();
    for (ZELDWORD i = 0; i < removed.GetSize(); ++i)
        if (removed[i] == object)
            return;
    removed.Add(object);
}

// Collects the nested records in any order, then places the machine again if there is a valid
// GUID, a start time above zero and a matrix.
void CTxgLoader::RestoreToyBoxPlacement(CTxBasicDominoSet* set, CTxStream* stream, ZELDWORD end)
{
    float start = -1.0f;
    zelGUID guid{};
    float matrix[16];
    MatIdentity(matrix);
    ZELDWORD returned = 0;
    bool matrixSeen = false;
    while (stream->GetTotalBytesProcessed() < end && stream->ReadChunkHeader() != 0)
    {
        switch (stream->GetInputChunkTag())
        {
        case TX_CHUNK_SAVE_PLACED_MATRIX:
            // The read comes first in the expression, so a repeated matrix record is still read; a
            // failed one does not undo an earlier success.
            matrixSeen = ReadRecordData(stream, matrix, sizeof matrix) || matrixSeen;
            break;
        case TX_CHUNK_SAVE_PLACED_START:
            if (!ReadRecordData(stream, &start, sizeof start))
                SkipRecordData(stream);
            break;
        case TX_CHUNK_SAVE_PLACED_GUID:
            if (!ReadRecordData(stream, &guid, sizeof guid))
                SkipRecordData(stream);
            break;
        case TX_CHUNK_SAVE_PLACED_RETURNED:
            if (!ReadRecordData(stream, &returned, sizeof returned))
                SkipRecordData(stream);
            break;
        default:
            SkipRecordData(stream);
            break;
        }
    }
    // The negated test refuses NaN as well as zero and the default of -1.
    if (!zelIsValidGUID(&guid) || !(start > 0.0f) || !matrixSeen)
        return;
    // An item in the level's own toy box comes first. The player's unlocked items are searched
    // only when the level has none with this GUID.
    if (CTxToyBoxItem* item = set->GetToyBoxItemByGUID(guid))
    {
        // The order matters: the machine is placed first, and the count drops only if the
        // placement used up an item and one is left. With a quantity of 0 the machine is still
        // placed and the count stays at 0.
        if (item->GetTemplate() != nullptr &&
            AddSavedMachine(set, start, int(returned), guid, matrix, item->GetTemplate()) && item->GetQuantity() > 0)
            item->SetQuantity(item->GetQuantity() - 1);
        return;
    }
    CTxoPlayerProfile* profile = SelfProfile(GetGameEngine());
    CTxUnlockItem* unlock = profile != nullptr ? profile->FindUnlockItemByGUID(guid) : nullptr;
    // Same rule as for the toy box item, charged to the profile's unlocked item.
    if (unlock != nullptr && unlock->GetMachineTemplate() != nullptr &&
        AddSavedMachine(set, start, int(returned), guid, matrix, unlock->GetMachineTemplate()) &&
        unlock->GetQuantity() > 0)
        unlock->SetQuantity(unlock->GetQuantity() - 1);
}

// Places the machine and marks its objects and groups with their source, start time and returned
// state. The result is 1 if the placement costs an item, which includes a machine without groups,
// and 0 if its first group went back into the toy box.
int CTxgLoader::AddSavedMachine(CTxBasicDominoSet* set, float startTime, int returned, const zelGUID& guid,
                                const float matrix[16], CTxMachineTemplate* machineTemplate)
{
    T_ZELArray<CTxWorldObject*> made;
    set->AddMachine(machineTemplate, matrix, &made);
    std::vector<CTxWorldObjectGroup*> groups;
    for (ZELDWORD i = 0; i < made.GetSize(); ++i)
    {
        CTxWorldObject* object = made[i];
        CTxWorldObjectGroup* group = object->GetGroup();
        // Objects can share a group: three objects in one group leave a single entry, so the
        // group's state is remembered once.
        if (group != nullptr && std::find(groups.begin(), groups.end(), group) == groups.end())
            groups.push_back(group);
        if (!object->IsDomino())
            object->SetViewOnly(0);
        object->SetToyBoxItemSourceGUID(guid);
        object->SetSimulationStartTime(startTime);
        if (group != nullptr)
        {
            group->SetToyBoxItemSourceGUID(guid);
            group->SetSimulationStartTime(startTime);
            group->SetReturnedToToyBox(returned);
        }
    }
    // A separate pass, so that by the time a state is remembered the objects and groups have been
    // given their source and start time.
    for (CTxWorldObjectGroup* group : groups)
    {
        group->RememberPreSimulationState();
        group->SetInstantiatedFromToyBoxMatrix(matrix);
    }
    for (ZELDWORD i = 0; i < made.GetSize(); ++i)
    {
        CTxWorldObject* object = made[i];
        object->RememberPreSimulationState();
        // A machine returned to the toy box still exists in the level, but it is hidden, cannot be
        // hit by rays and takes no part in the physics.
        if (object->GetReturnedToToyBox())
        {
            object->SetVisible(0, 1);
            object->SetAllowRayCollisions(0);
            object->PhysicsDisable(1);
        }
    }
    // A placement that went back into the toy box does not use up an item.
    return !groups.empty() && groups.front()->GetReturnedToToyBox() ? 0 : 1;
}

// The order is essential: first the worker ends, then its undelivered result is collected, then
// the queue is emptied, and only after that are the streams released.
void CTxgLoader::Deactivate()
{
    // The worker reads the load stream: wait until it has ended, however long that takes.
    if (TumbleMgr_AsyncOpInProgress())
        TumbleMgr_CancelAsyncOp(std::numeric_limits<float>::infinity());
    else
        TumbleMgr_WaitForAsyncOp(0.0f);
    CTxBasicDominoSet* orphan = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_LoadLock);
        // Read after the wait, because the worker may have delivered its set while it was being
        // cancelled. Clearing m_bLoading makes OnConsoleRecv drop anything later.
        orphan = m_pPendingSet;
        m_pPendingSet = nullptr;
        m_bResultPending = 0;
        m_bLoading = 0;
    }
    // A result command still queued belongs to the load that just ended.
    FlushGameCmdQueue();
    // A level the worker delivered after the switch was asked for: nobody will take it.
    if (orphan != nullptr && orphan != GetDominoSet())
        TumbleMgr_DestroyObject(orphan);
    ReleaseStreams();
    // Forgotten, not released: after a hand-over the same level belongs to the next screen.
    m_pCarriedSet = nullptr;
    CloseModalWindows();
    m_bMessageShown = 0;
    CTxgBase::Deactivate();
}

// Drops the loader's references and clears the pointers, so calling it again does nothing. It must
// not run while the worker still reads the load stream.
void CTxgLoader::ReleaseStreams()
{
    if (m_pLoadStream != nullptr)
        m_pLoadStream->Release();
    m_pLoadStream = nullptr;
    if (m_pSavedGameStream != nullptr)
        m_pSavedGameStream->Release();
    m_pSavedGameStream = nullptr;
}

void CTxgLoader::Action(CZelGameFrameParam* frame)
{
    CTxgBase::Action(frame);
}

// Render stops drawing once its count runs out, so a new window size has to ask for two more
// frames.
void CTxgLoader::OnSize(int width, int height)
{
    CTxgBase::OnSize(width, height);
    std::lock_guard<std::mutex> hold(m_LoadLock);
    m_nRedrawFrames = 2;
}

// The cursor appears only while there is a message to click on.
void CTxgLoader::RenderCursor()
{
    if (m_bMessageShown)
        CTxgBase::RenderCursor();
}

float CTxgLoader::GetProgress()
{
    std::lock_guard<std::mutex> hold(m_LoadLock);
    return m_fProgress;
}

int CTxgLoader::GetRedrawFrames()
{
    std::lock_guard<std::mutex> hold(m_LoadLock);
    return m_nRedrawFrames;
}

// Moves on every 500 ms and repeats after 2 seconds: 1700 ms gives step 3, "Loading...", and 2300
// ms gives step 4, which wraps to "Loading". A negative time is taken as 0, since its remainder
// could be a negative index.
const char* CTxgLoader::CaptionForTime(std::int64_t totalMs)
{
    static const char* const kCaptions[4] = {"Loading", "Loading.", "Loading..", "Loading..."};
    const std::int64_t step = (totalMs < 0 ? 0 : totalMs) / 500;
    return kCaptions[step % 4];
}

void CTxgLoader::Render()
{
    // The progress and redraw count are taken together under the load lock, so a frame never
    // sees a half-updated pair; the drawing itself runs without it, since the worker's records
    // arrive while the core's console lock is held and drawing may log.
    float progress = 0.0f;
    {
        std::lock_guard<std::mutex> hold(m_LoadLock);
        // Nothing is drawn, not even the base screen, when no redraw is due. A message box keeps
        // the frames coming, whatever the count.
        if (m_nRedrawFrames <= 0 && !m_bMessageShown)
            return;
        progress = m_fProgress;
        if (m_nRedrawFrames > 0)
            --m_nRedrawFrames;
    }
    if (GetVideoEngine() != nullptr && gfxGetContext() != nullptr)
    {
        gfxClear(0xFFFFFFFFul);
        if (auto* backdrop = dynamic_cast<CDominoSet*>(m_pBackdropSet))
        {
            const int height = GetRenderHeight();
            // A height of zero, as with a minimised window, would divide by zero, so the aspect
            // falls back to 1.
            const float aspect = height > 0 ? float(GetRenderWidth()) / float(height) : 1.0f;
            gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
            gfxLoadIdentity();
            gfxPerspective(45.0f, aspect, 1.0f, 10000.0f);
            gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
            gfxLoadIdentity();
            // The view Activate took from the backdrop's checkpoint, or the identity if it has
            // none.
            gfxMatMul(m_BackdropView);
            gfxEnableLighting(1);
            backdrop->RefreshEnvironment(1);
            backdrop->Render(int(TumbleMgr_GetDrawFlags()));
            gfxFlush(nullptr);
        }
        if (!m_bMessageShown)
            RenderProgress(progress);
    }
    CTxgBase::Render();
}

// Draws in a square from -1 to 1 whatever the window's size, between a push and a pop of the
// graphics state so the base screen's drawing is not affected.
void CTxgLoader::RenderProgress(float progress)
{
    gfxPushState();
    gfxEnableLighting(0);
    gfxMaterial(nullptr);
    // With the depth test off, drawing order decides what lies on top: panel, caption, dark strip,
    // then bar.
    gfxDepthFunc(ZEL_DEPTH_OFF);
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    gfxLoadIdentity();
    gfxOrtho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    gfxLoadIdentity();
    // A dark panel under the caption and the bar keeps them legible over any backdrop.
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, kPanelAlpha);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 0.0f, 0.0f, 0.0f, kPanelAlpha);
    gfxDrawRectangle(kPanel[0], kPanel[1], kPanel[2], kPanel[3], 0.0f);
    gfxFlush(nullptr);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
    CZelGameEngine* engine = GetGameEngine();
    CZelVFont* menuFont = engine != nullptr ? engine->GetDefaultMenuFont() : nullptr;
    // The previous font is kept to be put back after the caption. Without a menu font the current
    // one is used and nothing needs restoring.
    CZelVFont* previous = menuFont != nullptr ? gfxSetFont(menuFont) : nullptr;
    gfxPrint(-0.3f, 0.1f, -1.0f, CaptionForTime(engine != nullptr ? engine->GetTotalTime() : 0), 1);
    if (menuFont != nullptr)
        gfxSetFont(previous);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.2f, 0.2f, 0.2f, 1.0f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 0.2f, 0.2f, 0.2f, 1.0f);
    // Lies 0.01 lower than the bar and is drawn before it, so a dark edge stays visible beneath
    // the filled part.
    gfxDrawRectangle(-0.29f, -0.04f, 0.3f, 0.02f, 0.0f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.8f, 0.8f, 0.8f, 1.0f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 0.8f, 0.8f, 0.8f, 1.0f);
    // The right edge follows the progress: 0 gives -0.3, an empty bar, 0.5 gives 0.0, and 1 gives
    // 0.3, level with the strip's right end.
    gfxDrawRectangle(-0.3f, -0.03f, progress * 0.6f - 0.3f, 0.03f, 0.0f);
    gfxPopState();
}
