// The level the registry makes (TumbleMgr_CreateDominoSet) and lists until it is destroyed. It
// holds a body of its physics module for the level as a whole (its domino world), and a flag
// that says its lights and fog must be applied again at the next refresh.
#pragma once

#include <vector>

#include "TxBasicDominoSet.h"

class TX_API CDominoSet : public CTxBasicDominoSet
{
public:
    // Joins the registry's level list; takes the level's body from its physics module (none
    // without one) and starts with its environment stale.
    CDominoSet();
    // Unloads, gives the body and the linked files' references back and leaves the registry's list.
    ~CDominoSet() override;

    CTxPBody* GetDominoWorld() const { return m_pDominoWorld; }
    void SetEditorModule(void* editor) { m_pEditorModule = editor; }
    void* GetEditorModule() const { return m_pEditorModule; }

    void InvalidateEnvironment() { m_bEnvironmentStale = 1; }
    // Applies the environment when it is stale or force is set; clears the flag.
    virtual void RefreshEnvironment(int force);
    int IsEnvironmentStale() const { return m_bEnvironmentStale; }

    // The level file's load (src/levelfile): the state (0 never loaded, 1 preparing, 2 reading,
    // 4 loaded, 5 failed), the flags of the current load and the source it was read from.
    int GetLevelLoadState() const { return m_nLevelLoadState; }
    void SetLevelLoadState(int state) { m_nLevelLoadState = state; }
    ZELDWORD GetLevelLoadFlags() const { return m_nLevelLoadFlags; }
    void SetLevelLoadFlags(ZELDWORD flags) { m_nLevelLoadFlags = flags; }
    const CZelString& GetFilePath() const { return m_strFilePath; }
    void SetFilePath(const CZelString& path) { m_strFilePath = path; }

    // Writes the level file into a buffer from the base library's allocator (the caller frees it
    // with zelFree): 0, 264 when either out pointer is null (nothing allocated), -1 when the level
    // cannot be written.
    int SaveToBuffer(void** buffer, ZELDWORD* size, void* templateSet);

    // The level's linked files as their records store them ("%%InstallPath%%" kept), newest
    // first: the writer puts them back in this order.
    const std::vector<CZelString>& GetLinkedFiles() const { return m_LinkedFiles; }
    void AddLinkedFile(const char* stored) { m_LinkedFiles.insert(m_LinkedFiles.begin(), CZelString(stored)); }
    // A linked file's path (folder put in) whose reference this level took while it was read;
    // the level gives each back (TumbleMgr_LinkedFileRelease) when it is destroyed.
    void AddLinkedFileReference(const char* path) { m_LinkedReferences.emplace_back(path); }

    // --- a run of the level (TxDominoSetRun.cpp) ---
    // Builds the level state from the scripted objects and groups, takes the speed from
    // "DefaultSpeedMultiplier", begins the physics module, remembers the world and begins the
    // run: 0, or -1 (nothing done) while a run goes on.
    int BeginSimulation();
    // Stops the music and sounds, ends the run and the physics module, puts the world back when
    // restore is set and frees the level state: 0, or -1 (nothing done) when no run goes on.
    int EndSimulation(int restore);
    // A domino starting to fall from standing also sounds its tap.
    void OnToppleStateChanged(CTxWorldObject* object, CTxWorldObject* cause, EToppleState oldState,
                              EToppleState newState) override;
    // An object taken out during a run without being released stops moving and is kept in the
    // objects removed during the run.
    std::uint32_t RemoveWorldObject(CTxWorldObject* object, int destroy, int hide) override;
    void Unload() override;
    // The script method "GetParrot": the parrot named exactly by argument 1 (an empty name when
    // it is not a text), or the number 0 (TxLevelLua.cpp).
    int LuaLevelGetParrot(lua_State* L) override;
    // The script class "CDominoSet": the container's rows (TxLevelLua.cpp). The level itself is
    // always handed to scripts as "CTxBasicDominoSet".
    static const char luaclassName[];
    static const CZelLuaBinder<CDominoSet>::LuaRegType luamethods[];
    explicit CDominoSet(lua_State* L);
    static void EnsureLuaClass(lua_State* L);

private:
    CTxPBody* m_pDominoWorld = nullptr; // the physics module's, given back at the end
    void* m_pEditorModule = nullptr;    // not owned
    int m_bEnvironmentStale = 1;
    int m_nLevelLoadState = 0;
    ZELDWORD m_nLevelLoadFlags = 0;
    CZelString m_strFilePath;
    std::vector<CZelString> m_LinkedFiles;
    std::vector<CZelString> m_LinkedReferences;
    CZelASource* m_pToppleSource = nullptr; // the sound manager's, handed back on Unload
};
