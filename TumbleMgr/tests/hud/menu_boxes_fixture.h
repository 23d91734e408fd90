// What the pop-up menu, saved-game picker and level-select box tests share: the screen tests'
// windowless engine and headless video driver with the core's video bridge over it, a player with
// a fresh profile, a screen that stands in for the level-select and menu screens, and level files
// written to the test's folder (with or without a preview picture).
#pragma once

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TxChunkSet.h"
#include "TxMaterial.h"
#include "TxObjectTips.h"
#include "TxPlayerProfile.h"
#include "TxStream.h"
#include "TxVariant.h"
#include "TxZelVideoModule.h"
#include "TxoLevelBox.h"
#include "screens/screen_fixture.h"
#include "zelChunkSet.h"
#include "zelPlayer.h"
#include "zelVMaterial.h"

class MenuBoxHost : public WidgetHost
{
public:
    ZELLONG GetSelfPlayerID() const override { return selfID; }
    CZelPlayer* GetSelfPlayer() const override { return GetPlayer(selfID); }
    ZELLONG selfID = 0;
};

// The level-select screen as the boxes see it: a level folder of the test's own, the reveal-all
// flag and the boxes chosen.
class BoxScreen : public ProbeScreen, public ITxoLevelSelectScreen
{
public:
    BoxScreen() : ProbeScreen("LevelSelect") {}
    CTxgBase* GetLevelSelectBase() override { return this; }
    int GetRevealAll() override { return revealAll; }
    CZelString GetLevelFolder() override { return CZelString(levelFolder.c_str()); }
    void OnLevelBoxChosen(CTxoLevelSelectBox* box) override { chosen.push_back(box); }

    int revealAll = 0;
    std::string levelFolder;
    std::vector<CTxoLevelSelectBox*> chosen;
};

class MenuBoxTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        TxSetGameEngine(&player);
        player.SetVideo(video);
        player.SetRenderWidth(kWidth);
        player.SetRenderHeight(kHeight);
        CZelPlayer* self = player.CreateNewPlayer();
        self->SetPlayerData(new CTxoPlayerProfile());
        player.selfID = self->GetID();
        bridge = new CTxZelVideoModule(video);
        TumbleMgr_SetVideoModule(bridge);
        screen = new BoxScreen();
        screen->levelFolder = (folder / "levels").string() + "/";
        std::filesystem::create_directories(folder / "levels");
        CZelGameInitParam init(&player, nullptr);
        player.AddGameModule(screen, &init, 0);
    }

    void TearDown() override
    {
        TumbleMgr_SetVideoModule(nullptr);
        bridge->Release();
        if (CZelPlayer* self = player.GetSelfPlayer())
            ReleasePlayerProfile(self);
        TxSetGameEngine(nullptr);
        player.ShutdownInternalDependencies();
        ScreenTest::TearDown();
    }

    CTxoPlayerProfile* Profile() { return TxGetPlayerProfile(player.GetSelfPlayer()); }

    // A material record as the video engine writes it: one 2 x 2 layer.
    static std::unique_ptr<CTxChunkSet> MaterialRecord()
    {
        CTxMaterial material;
        const unsigned char bits[2 * 2 * 4] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
        CTxTexture* texture = material.CreateTexture(2, 2, 32, bits);
        material.SetTexture(0, texture);
        texture->Release();
        CZelVMaterial* data = material.GetInternalData();
        data->SetName("Preview");
        std::unique_ptr<CZelChunkSet> set(data->Save(1));
        return std::make_unique<CTxChunkSet>(set->GetRawChunk());
    }

    // The bytes of a level file: the root record named title holding a header with the preview
    // (when asked), the domino count and the unlock-item count.
    static std::vector<std::uint8_t> LevelBytes(const char* title, bool preview, std::uint32_t dominoes,
                                                std::uint32_t unlockItems)
    {
        CTxChunkSet level(title, 0x80000100u);
        CTxChunkSet header("Header", 0x80000251u);
        const std::uint32_t one = 1;
        if (preview)
        {
            header.Append(4, TX_CHUNK_PREVIEW_MARKER, "", TXVAR_LONG, &one);
            std::unique_ptr<CTxChunkSet> record = MaterialRecord();
            header.Append(record.get());
        }
        header.Append(4, 0x80000252u, "Dominoes", TXVAR_LONG, &dominoes);
        header.Append(4, 0x80000253u, "UnlockItems", TXVAR_LONG, &unlockItems);
        level.Append(&header);
        auto* stream = new CTxMemoryStream(64);
        stream->WriteChunk(&level);
        const auto* base = static_cast<const std::uint8_t*>(stream->GetBasePointer());
        std::vector<std::uint8_t> bytes(base, base + stream->GetTotalBytesProcessed());
        stream->Release();
        return bytes;
    }

    void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    // The built-in level of that index in the screen's level folder.
    std::filesystem::path BuiltInLevel(int index, bool preview = true, std::uint32_t dominoes = 30)
    {
        const std::filesystem::path path = folder / "levels" / ("l" + std::to_string(index + 1) + "d.set");
        WriteFile(path, LevelBytes("Level", preview, dominoes, 2));
        return path;
    }

    void Win(int index) { Profile()->GetLevelRecordByNumber(index)->m_nBestToppled = 5; }

    MenuBoxHost player;
    CTxZelVideoModule* bridge = nullptr;
    BoxScreen* screen = nullptr;
};
