// The achievements board ("Achievements"): the player's best time, best count of toppled dominoes
// and hint tokens earned per level, six levels a page, drawn over the main menu's room while the
// room dims. The main menu opens it with "achievements" and parks itself; "Close" or Escape
// return to it.
#pragma once

#include "TxgBase.h"

class CTxgMainMenu;
class CTxoLevelRecord;
class CZelVMaterial;

// Game commands of the board's buttons.
constexpr ZELLONG TXG_ACHIEVEMENTS_CMD_CLOSE = 69;
constexpr ZELLONG TXG_ACHIEVEMENTS_CMD_PREV = 70;
constexpr ZELLONG TXG_ACHIEVEMENTS_CMD_NEXT = 71;

// The three texts of a board row from the level's record.
struct TxAchievementRow
{
    CZelString bestTime;   // "01:23.456" or "--:--"
    CZelString dominoes;   // "best / total" or "-- / --"
    CZelString hintTokens; // "earned / listed" or "-"
};
TX_API TxAchievementRow TxFormatAchievementRow(const CTxoLevelRecord& record);

class TX_API CTxgAchievements : public CTxgBase
{
public:
    static constexpr int kRowsPerPage = 6;
    static constexpr int kLevelCount = 8;
    static constexpr int kDimMs = 450;

    CTxgAchievements();
    ~CTxgAchievements() override;

    void Init(CZelGameInitParam* param) override;
    void Destroy() override;
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    void Action(CZelGameFrameParam* frame) override;
    void Render() override;
    void OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size) override;
    void OnCharDown(unsigned char c, EZelKeyboardState state) override;
    void OnSpecialKeyDown(ZELLONG key) override;

    // The level number shown in a board row (1, 2, 3, 4, 5, 6, 8, 9).
    static int LevelOfRow(int row);
    int GetPageCount() const { return m_nPageCount; }
    int GetCurrentPage() const { return m_nCurrentPage; }
    float GetShownPage() const { return m_fShownPage; }
    std::int64_t GetDimCountdown() const { return m_nDimCountdown; }
    // The room's brightness now: the countdown's share of 450 ms, at least 0.2.
    float GetRoomBrightness() const;
    CZelVMaterial* GetLevelThumbnail(int level) const;

private:
    void RenderBoard();
    void PrintShadowed(float x, float y, float z, const char* text, int flags);

    CTxgMainMenu* m_pMainMenu = nullptr;
    CZelVMaterial* m_pBackground = nullptr;
    CZelVMaterial* m_pTimeIcon = nullptr;
    CZelVMaterial* m_pDominoIcon = nullptr;
    CZelVMaterial* m_pLockedImage = nullptr;
    std::int64_t m_nDimCountdown = 0;
    CZelVMaterial* m_pThumbnails[9] = {};
    int m_nPageCount = 2;
    float m_fShownPage = -1.0f;
    int m_nCurrentPage = 0;
};
