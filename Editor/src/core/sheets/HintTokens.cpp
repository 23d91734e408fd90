// The hint-token pairs' working copy and the token check (see the header).
#include "HintTokens.h"

#include <algorithm>

#include "TxBasicDominoSet.h"

namespace editor
{

// Lets the user edit a private copy of the level's time and token pairs. Refresh fills the copy,
// the edit methods change only that copy and its selection, and Apply writes it back. The model
// never calls this count check, so the dialog has to do so before Add or ReplaceSelected.
std::optional<std::string> CheckTokenCount(std::int64_t tokens)
{
    if (tokens > kMaxTokensAwarded)
        return std::string(kTooManyTokensText);
    if (tokens < kMinTokensAwarded)
        return std::string(kTooFewTokensText);
    return std::nullopt;
}

void CHintTokensModel::Refresh(CTxBasicDominoSet* set)
{
    // Emptied before the null test, so a null level leaves no stale pairs.
    m_Pairs.clear();
    m_nSelected = -1;
    if (set == nullptr)
        return;
    const T_ZELArray<ZELDWORD>& times = set->GetTimesToBeat();
    const T_ZELArray<ZELDWORD>& tokens = set->GetTokensAwarded();
    // A level read from a file may hold arrays of different lengths: only whole pairs are shown.
    const ZELDWORD count = std::min(times.GetSize(), tokens.GetSize());
    for (ZELDWORD i = 0; i < count; ++i)
        m_Pairs.push_back({times[i], tokens[i]});
}

void CHintTokensModel::Apply(CTxBasicDominoSet& set) const
{
    T_ZELArray<ZELDWORD>& times = set.GetTimesToBeat();
    T_ZELArray<ZELDWORD>& tokens = set.GetTokensAwarded();
    // Both arrays are cleared and refilled in step, so one index names one pair in each.
    times.Clear();
    tokens.Clear();
    for (const HintTokenPair& pair : m_Pairs)
    {
        times.Add(pair.seconds);
        tokens.Add(pair.tokens);
    }
}

void CHintTokensModel::Select(int row)
{
    // With three pairs, rows 0 to 2 are kept and 3 becomes -1; the other methods index m_Pairs
    // without a further range check.
    m_nSelected = row >= 0 && row < static_cast<int>(m_Pairs.size()) ? row : -1;
}

void CHintTokensModel::Add(const HintTokenPair& pair)
{
    m_Pairs.push_back(pair);
    m_nSelected = static_cast<int>(m_Pairs.size()) - 1;
}

void CHintTokensModel::ReplaceSelected(const HintTokenPair& pair)
{
    if (m_nSelected >= 0)
        m_Pairs[static_cast<std::size_t>(m_nSelected)] = pair;
}

void CHintTokensModel::RemoveSelected()
{
    if (m_nSelected < 0)
        return;
    m_Pairs.erase(m_Pairs.begin() + m_nSelected);
    // Kept as it was, the index would name the next pair, or lie past the end after the last one
    // went.
    m_nSelected = -1;
}

} // namespace editor
