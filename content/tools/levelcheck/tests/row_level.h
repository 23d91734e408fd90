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

// A box with bounds of the given half sizes around its matrix's place.
class RowBox : public CTxWorldObject
{
public:
    explicit RowBox(const VTriple& half) : m_Half(half) {}
    void CalculateBounds() override
    {
        const float* m = GetMatrix();
        SetBounds(VTriple{m[12] - m_Half.x, m[13] - m_Half.y, m[14] - m_Half.z},
                  VTriple{m[12] + m_Half.x, m[13] + m_Half.y, m[14] + m_Half.z});
    }

private:
    VTriple m_Half;
};

enum class ERow
{
    Whole,
    Broken, // the fifth and sixth dominoes stand 10 to the side, leaving a gap the chain cannot cross
    Walled, // an immobile wall the player may move stands between the fourth and the fifth
};

inline void AddRowBox(CTxBasicDominoSet* level, const char* name, const VTriple& half, const VTriple& at, int viewOnly)
{
    auto* box = new RowBox(half);
    box->SetName(name);
    box->SetPhysicsBodyType(TX_BODY_IMMOBILE, 0);
    float m[16];
    MatIdentity(m);
    m[12] = at.x;
    m[13] = at.y;
    m[14] = at.z;
    box->SetMatrix(m, 0);
    auto* volume = new CTxBoxVolume(VTriple{-half.x, -half.y, -half.z}, half);
    volume->SetWorldObject(box);
    box->AddPhysicsVolume(volume);
    level->AddWorldObject(box, 0);
    box->SetViewOnly(viewOnly);
    box->Release();
}

// A floor and a row of dominoes 3 apart along -z (ids 1 to 8 from the front), whole or not.
inline CTxBasicDominoSet* MakeRow(ERow kind, std::string& error)
{
    auto* level = dynamic_cast<CTxBasicDominoSet*>(TumbleMgr_Load(nullptr, 0, nullptr, 0));
    if (level == nullptr)
    {
        error = "no new level";
        return nullptr;
    }
    AddRowBox(level, "Floor", VTriple{20, 5, 60}, VTriple{0, -5, -10}, 1);
    if (kind == ERow::Walled)
        AddRowBox(level, "Wall", VTriple{4, 4, 0.25f}, VTriple{0, 4, -10.5f}, 0);
    std::vector<float> matrices(16 * kRowDominoes);
    for (int i = 0; i < kRowDominoes; ++i)
    {
        float* d = matrices.data() + 16 * i;
        MatIdentity(d);
        d[12] = kind == ERow::Broken && (i == 4 || i == 5) ? 10.0f : 0.0f;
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

inline TxLevelSource RowSource(ERow kind)
{
    TxLevelSource source;
    source.load = [kind](std::string& error) { return MakeRow(kind, error); };
    source.release = [](CTxBasicDominoSet* level) { TumbleMgr_DestroyObject(level); };
    return source;
}

} // namespace
