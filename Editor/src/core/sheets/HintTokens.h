// The "Hint Tokens" page without its windows: the working copy of the level's award pairs (time
// to beat in seconds, tokens awarded) in the level's order, the selected pair, and the check of
// the one-pair dialog. The level keeps the pairs as two parallel arrays; the page reads them on
// refresh and writes them back whole on apply, so a sheet Cancel (which refreshes) discards every
// change. Duplicate times are accepted; only the token count is checked, and only in the dialog.
// Interface thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CTxBasicDominoSet;

namespace editor
{

constexpr int kMinTokensAwarded = 1;
constexpr int kMaxTokensAwarded = 10;
constexpr const char* kTooFewTokensText = "You must have at least one token awarded.";
constexpr const char* kTooManyTokensText =
    "You may not award more than ten tokens (though your generosity is appreciated).";
constexpr const char* kTokenDialogCaption = "Hint Token Combination";

// The dialog's check of a token count: nothing when it may be accepted (1 to 10), else the
// message shown (with the error icon) while the dialog stays open.
std::optional<std::string> CheckTokenCount(std::int64_t tokens);

struct HintTokenPair
{
    std::uint32_t seconds = 0;
    std::uint32_t tokens = 0;
    bool operator==(const HintTokenPair&) const = default;
};

class CHintTokensModel
{
public:
    // The level's pairs (none for a null level); no selection.
    void Refresh(CTxBasicDominoSet* set);
    // Both of the level's arrays emptied, then one entry each per pair, in list order.
    void Apply(CTxBasicDominoSet& set) const;

    const std::vector<HintTokenPair>& GetPairs() const { return m_Pairs; }
    int GetSelected() const { return m_nSelected; }
    // A row outside the list selects none.
    void Select(int row);
    // "Edit" and "Remove" are enabled exactly while a pair is selected.
    bool CanEditOrRemove() const { return m_nSelected >= 0; }

    // "Add" accepted: appended and selected.
    void Add(const HintTokenPair& pair);
    // "Edit" accepted: the selected pair replaced (nothing without a selection).
    void ReplaceSelected(const HintTokenPair& pair);
    // "Remove": the selected pair goes, and with it the selection.
    void RemoveSelected();

    // What "Add" opens with.
    static constexpr HintTokenPair kNewPair{0, 1};

private:
    std::vector<HintTokenPair> m_Pairs;
    int m_nSelected = -1;
};

} // namespace editor
