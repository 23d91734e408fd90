// What the level-file tests and the fuzz entry point share: the headless video driver behind the
// core's video module, TumbleMgr_Load found by name in the core, and a console that keeps every
// line and record the load sends.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxConsole.h"
#include "TxDomino.h"
#include "TxStream.h"
#include "TxZelVideoModule.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVVtx3List.h"
#include "zelVideoInit.h"

using LoadFunction = CTxObject* (*)(CTxStream*, ZELDWORD, void*, ZELDWORD);

// The core's load as a program that loads the core by name reaches it.
inline LoadFunction FindLoad()
{
    return reinterpret_cast<LoadFunction>(dlsym(RTLD_DEFAULT, "TumbleMgr_Load"));
}

struct LevelRecord
{
    std::uint32_t tag = 0;
    std::string name;
    std::vector<std::uint8_t> data;
};

class LevelConsole
{
public:
    LevelConsole() : m_pConsole(new CTxConsole("LevelRecorder", &LevelConsole::Receive, this)) {}
    ~LevelConsole() { m_pConsole->Release(); }
    CTxConsole* Get() const { return m_pConsole; }

    std::vector<std::pair<ETxConMsgType, std::string>> Lines()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Lines;
    }
    std::vector<LevelRecord> Records(std::uint32_t tag)
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        std::vector<LevelRecord> out;
        for (const LevelRecord& record : m_Records)
            if (record.tag == tag)
                out.push_back(record);
        return out;
    }
    int Count(ETxConMsgType type, const std::string& prefix)
    {
        int count = 0;
        for (const auto& line : Lines())
            if (line.first == type && line.second.compare(0, prefix.size(), prefix) == 0)
                ++count;
        return count;
    }
    // Every line, one a line, for a failure's message.
    std::string Dump()
    {
        std::string out;
        for (const auto& line : Lines())
            out += std::to_string(line.first) + " " + line.second + "\n";
        return out;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Lines.clear();
        m_Records.clear();
    }

private:
    static void Receive(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType type, ETxConMsgPriority,
                        void* param)
    {
        auto* self = static_cast<LevelConsole*>(param);
        std::lock_guard<std::mutex> hold(self->m_Lock);
        if (format == TX_MSGFMT_TEXT)
        {
            std::string text;
            for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
                text.push_back(static_cast<char>(*unit));
            self->m_Lines.push_back({type, text});
            return;
        }
        // One record: size, tag, name, value type, data.
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        LevelRecord record;
        std::uint32_t size = 0;
        std::memcpy(&size, bytes, 4);
        std::memcpy(&record.tag, bytes + 4, 4);
        record.name = reinterpret_cast<const char*>(bytes + 8);
        const std::size_t dataAt = 8 + record.name.size() + 1 + 1;
        if (size >= dataAt)
            record.data.assign(bytes + dataAt, bytes + size);
        self->m_Records.push_back(record);
    }

    CTxConsole* m_pConsole;
    std::mutex m_Lock;
    std::vector<std::pair<ETxConMsgType, std::string>> m_Lines;
    std::vector<LevelRecord> m_Records;
};

// The video module over the headless engine, installed for the core.
class HeadlessVideo
{
public:
    HeadlessVideo()
    {
        zelVideoInit();
        engine = new CZelVTestEngine();
        context = static_cast<CZelVTestContext*>(engine->CreateContext(nullptr));
        engine->SetContext(context);
        video = new CTxZelVideoModule(engine);
        TumbleMgr_SetVideoModule(video);
    }
    ~HeadlessVideo()
    {
        TumbleMgr_SetVideoModule(nullptr);
        video->Release();
        engine->SetContext(nullptr);
        engine->DestroyContext(context);
        engine->Destroy();
        engine->Release();
        zelVideoDestroy();
    }

    CZelVTestEngine* engine = nullptr;
    CZelVTestContext* context = nullptr;
    CTxZelVideoModule* video = nullptr;
};

// Puts a 1 x 2 x 0.4 box centred at (x, 0, 0) into the next slot of the level's domino model (as a
// domino's placement does), files a domino over it and partitions the model again, so the domino is
// drawn and picked like a placed one; null when the model has no room. A caller filing many holds a
// DominoFilingBatch over them, so the model is partitioned once instead of once a domino.
inline CTxDomino* AddBoxDomino(CTxBasicDominoSet& level, float x)
{
    static const VTriple box[16] = {{-0.5f, 1, 0.2f},  {-0.5f, -1, 0.2f},  {0.5f, 1, 0.2f},   {0.5f, -1, 0.2f},
                                    {-0.5f, 1, -0.2f}, {-0.5f, -1, -0.2f}, {0.5f, 1, -0.2f},  {0.5f, -1, -0.2f},
                                    {-0.5f, 1, 0.2f},  {-0.5f, 1, -0.2f},  {0.5f, 1, 0.2f},   {0.5f, 1, -0.2f},
                                    {0.5f, -1, 0.2f},  {0.5f, -1, -0.2f},  {-0.5f, -1, 0.2f}, {-0.5f, -1, -0.2f}};
    static const ZELWORD indices[36] = {0,  2,  3,  1,  0,  3,  5,  4,  7,  6,  7,  4,  8,  10, 11, 9,  8,  11,
                                        10, 12, 13, 11, 10, 13, 12, 14, 15, 13, 12, 15, 14, 8,  9,  15, 14, 9};
    if (level.GetDominoModel() == nullptr && level.LoadEmptyDominoSet() != 0)
        return nullptr;
    if (level.EnsureDominoModelCapacity(1) == 0)
        return nullptr;
    CZelVVtx3List* list = level.GetDominoVertexList();
    const ZELDWORD v = list->GetVtxCount();
    const ZELDWORD i = list->GetIdxCount();
    for (int k = 0; k < 16; ++k)
    {
        list->GetVtxAry()[v + k] = VTriple{box[k].x + x, box[k].y, box[k].z};
        list->GetNormalAry()[v + k] = box[k];
        list->GetTexCoordAry()[v + k] = VDouble{0.0f, 0.0f};
    }
    for (int k = 0; k < 36; ++k)
        list->GetIndices()[i + k] = static_cast<ZELWORD>(indices[k] + v);
    list->SetVtxCount(v + 16);
    list->SetIdxCount(i + 36);
    auto* domino = new CTxDomino(nullptr, &level, 16, list->GetVtxAry(), list->GetVtxAry() + v, 36,
                                 list->GetIndices() + i, list->GetNormalAry() + v);
    domino->CalculateBounds();
    const int added = level.AddDomino(domino);
    domino->Release();
    if (added == 0)
        return nullptr;
    level.RepartitionDominoModel();
    return domino;
}

// Holds the level's repartitioning off while it lives, then partitions the domino model once (as the
// level's own AddDominoes does round a batch).
class DominoFilingBatch
{
public:
    explicit DominoFilingBatch(CTxBasicDominoSet& level)
        : m_Level(level), m_Allowed(level.GetCanRepartitionDominoModel())
    {
        level.SetCanRepartitionDominoModel(0);
    }
    ~DominoFilingBatch()
    {
        m_Level.SetCanRepartitionDominoModel(m_Allowed);
        m_Level.RepartitionDominoModel();
    }
    DominoFilingBatch(const DominoFilingBatch&) = delete;
    DominoFilingBatch& operator=(const DominoFilingBatch&) = delete;

private:
    CTxBasicDominoSet& m_Level;
    int m_Allowed;
};
