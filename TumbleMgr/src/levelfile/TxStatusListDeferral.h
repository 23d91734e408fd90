// While a level file's records are read into a level, the level's status lists (objects the player
// may touch, hidden objects, objects refusing stacking, smart-snappable dominoes) are not kept one
// flag at a time: the load rebuilds them whole once every object is in. Keeping them one by one
// searched a list as long as the level for each object's flags, quadratic in its dominoes.
// Thread rule: a deferral belongs to the thread reading the file (the core's worker in a
// background load) and covers one level; the same level's flags changed on any other thread are
// kept as before. Deferrals nest (a file read while another is read).
#pragma once

class CTxBasicDominoSet;

class TxStatusListDeferral
{
public:
    explicit TxStatusListDeferral(const CTxBasicDominoSet* level);
    ~TxStatusListDeferral();
    TxStatusListDeferral(const TxStatusListDeferral&) = delete;
    TxStatusListDeferral& operator=(const TxStatusListDeferral&) = delete;

    // Whether this thread is reading a file into level, whose lists wait for the load's rebuild.
    static bool Defers(const CTxBasicDominoSet* level);

private:
    const CTxBasicDominoSet* m_pPrevious;
};
