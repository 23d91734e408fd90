// One participant of a game. The engine keeps a map of players by id; the local ("self") player's
// id accompanies every game command a module delivers. The game core hangs one object of its own
// game data on a player.
#pragma once

#include "zelObject.h"

class ZEL_API CZelPlayer : public CZelObject
{
public:
    explicit CZelPlayer(ZELLONG id);
    // Deletes the data object directly (not through Release): the player is its only owner.
    ~CZelPlayer() override;

    ZELLONG GetID() const { return m_nID; }

    // Stores the pointer and takes over the caller's creation reference. An earlier data object is
    // not freed: the caller that replaces it owns the old one again.
    void SetPlayerData(CZelObject* data) { m_pPlayerData = data; }
    CZelObject* GetPlayerData() const { return m_pPlayerData; }

private:
    ZELLONG m_nID;
    CZelObject* m_pPlayerData = nullptr;
};
