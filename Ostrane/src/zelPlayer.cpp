/*
 * Stores the player's id and deletes the player data with the player.
 */
#include "zelPlayer.h"

CZelPlayer::CZelPlayer(ZELLONG id) : m_nID(id) {}

CZelPlayer::~CZelPlayer()
{
    delete m_pPlayerData;
}
