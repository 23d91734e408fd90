// The small level the checker's tests and benchmark build in code: a floor and a row of dominoes.
#pragma once

#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxLevelCheck.h"
#include "TxMatrix.h"
#include "TxVolume.h"

namespace
{

constexpr int kRowDominoes = 8;
constexpr float kRowSpacing = 3.0f;

class RowFloor : public CTxWorldObject
{
public:
    void CalculateBounds() override
    {
        const float* m = GetMatrix();
        SetBounds(VTriple{m[12] - 20, m[13] - 5, m[14] - 60}, VTriple{m[12] + 20, m[13] + 5, m[14] + 60});
    }
};

// A floor and a row of dominoes 3 apart along -z (ids 1 to 8 from the front); broken, the fifth
// and sixth stand 10 to the side, leaving a gap the chain cannot cross.
inline CTxBasicDominoSet* MakeRow(bool broken, std::string& error)
{
    auto* level = dynamic_cast<CTxBasicDominoSet*>(TumbleMgr_Load(nullptr, 0, nullptr, 0));
    if (level == nullptr)
    {
        error = "no new level";
        return nullptr;
    }
    auto* floor = new RowFloor();
    floor->SetName("Floor");
    floor->SetPhysicsBodyType(TX_BODY_IMMOBILE, 0);
    float m[16];
    MatIdentity(m);
    m[13] = -5.0f;
    m[14] = -10.0f;
    floor->SetMatrix(m, 0);
    auto* volume = new CTxBoxVolume(VTriple{-20, -5, -60}, VTriple{20, 5, 60});
    volume->SetWorldObject(floor);
    floor->AddPhysicsVolume(volume);
    level->AddWorldObject(floor, 0);
    floor->Release();
    std::vector<float> matrices(16 * kRowDominoes);
    for (int i = 0; i < kRowDominoes; ++i)
    {
        float* d = matrices.data() + 16 * i;
        MatIdentity(d);
        d[12] = broken && (i == 4 || i == 5) ? 10.0f : 0.0f;
        d[14] = -kRowSpacing * static_cast<float>(i);
    }
    level->AddDominoes(kRowDominoes, matrices.data(), nullptr, 0);
    if (level->GetAllDominoCount() != kRowDominoes)
    {
        error = "the dominoes were not placed";
        TumbleMgr_DestroyObject(level);
        return nullptr;
    }
    return level;
}

inline TxLevelSource RowSource(bool broken)
{
    TxLevelSource source;
    source.load = [broken](std::string& error) { return MakeRow(broken, error); };
    source.release = [](CTxBasicDominoSet* level) { TumbleMgr_DestroyObject(level); };
    return source;
}

} // namespace
