// The profile as the player's data: loaded at the game's start, replaced by the main menu,
// released at the game's end. Main thread only.
#include "TumbleMgr.h"
#include "TxPlayerProfile.h"
#include "TxStream.h"
#include "zelConsole.h"
#include "zelPlayer.h"

CTxoPlayerProfile* TxGetPlayerProfile(CZelPlayer* player)
{
    return player != nullptr ? dynamic_cast<CTxoPlayerProfile*>(player->GetPlayerData()) : nullptr;
}

void LoadStartupProfile(CZelPlayer* player)
{
    zelTrace("TX : Loading startup profile\n");
    auto* profile = new CTxoPlayerProfile();
    const CZelString path = FindStartupProfile();
    if (!path.IsEmpty())
    {
        CTxFileStream file(path, TX_FILESTREAM_READ);
        if (file.IsValid())
            profile->Load(path, &file);
    }
    if (player != nullptr)
    {
        delete player->GetPlayerData();
        player->SetPlayerData(profile);
    }
    else
    {
        delete profile;
    }
    zelTrace("TX : Profile load complete\n");
}

void ResetPlayerProfile(CZelPlayer* player)
{
    if (player == nullptr)
        return;
    delete player->GetPlayerData();
    player->SetPlayerData(new CTxoPlayerProfile());
}

void ReleasePlayerProfile(CZelPlayer* player)
{
    if (player == nullptr)
        return;
    CZelObject* data = player->GetPlayerData();
    player->SetPlayerData(nullptr);
    delete data;
}
