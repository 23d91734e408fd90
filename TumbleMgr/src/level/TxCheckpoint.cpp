// A checkpoint's key and the name that follows from it.
#include "TxCheckpoint.h"

#include <cstdio>

CTxCheckpoint::CTxCheckpoint(unsigned char key)
{
    SetHint(TX_HINT_CHECKPOINT);
    SetKey(key);
}

bool CTxCheckpoint::IsValidKey(unsigned char key)
{
    return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
}

void CTxCheckpoint::SetKey(unsigned char key)
{
    if (key >= 'a' && key <= 'z')
        key = static_cast<unsigned char>(key - 'a' + 'A');
    m_nKey = key;
    if (key == 255)
        SetName("Overhead View");
    else if (key == 254)
        SetName("Animating Camera");
    else if (key != 0)
    {
        char name[16];
        std::snprintf(name, sizeof name, "Camera %c", static_cast<char>(key));
        SetName(name);
    }
}
