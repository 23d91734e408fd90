#include "zelVVtx3List_AnimInfo.h"

#include <cmath>

#include "zelVMath.h"
#include "zelVVtx3List_Keyframe.h"

namespace
{

// Position and scale keys carry x, y, z; rotation keys the angle and the axis. Keys holding
// fewer values are passed over wherever a track is read.
constexpr int kVectorValues = 3;
constexpr int kRotationValues = 4;

using KeyArray = T_ZELArray<CZelVVtx3List_Keyframe*>;

bool Usable(const CZelVVtx3List_Keyframe* key, int values)
{
    return key != nullptr && key->GetData() != nullptr && key->GetValueCount() >= values;
}

// The first usable key at or after n, or the track's size.
ZELDWORD NextUsable(const KeyArray& keys, ZELDWORD n, int values)
{
    while (n < keys.GetSize() && !Usable(keys[n], values))
        ++n;
    return n;
}

void InsertByTime(KeyArray& keys, CZelVVtx3List_Keyframe* key)
{
    if (key == nullptr)
        return;
    ZELDWORD at = keys.GetSize();
    while (at > 0 && keys[at - 1]->GetTime() > key->GetTime())
        --at;
    keys.InsertAt(at, key);
}

void DeleteKeys(KeyArray& keys)
{
    for (ZELDWORD i = 0; i < keys.GetSize(); ++i)
        delete keys[i];
    keys.SetSize(0);
}

void CopyKeys(const KeyArray& from, KeyArray& to)
{
    for (ZELDWORD i = 0; i < from.GetSize(); ++i)
        to.Add(new CZelVVtx3List_Keyframe(*from[i]));
}

// The value of a position or scale track at frame: false when no key applies.
bool TrackValue(const KeyArray& keys, float frame, VTriple& value)
{
    for (ZELDWORD k = NextUsable(keys, 0, kVectorValues); k < keys.GetSize();)
    {
        const ZELDWORD next = NextUsable(keys, k + 1, kVectorValues);
        const CZelVVtx3List_Keyframe* key = keys[k];
        const float* a = key->GetData();
        if (next < keys.GetSize())
        {
            const CZelVVtx3List_Keyframe* following = keys[next];
            if (frame >= key->GetTime() && frame <= following->GetTime())
            {
                const float span = following->GetTime() - key->GetTime();
                const float t = span > 0.0f ? (frame - key->GetTime()) / span : 0.0f;
                const float* b = following->GetData();
                value = VTriple{t * b[0] + (1 - t) * a[0], t * b[1] + (1 - t) * a[1], t * b[2] + (1 - t) * a[2]};
                return true;
            }
        }
        else if (frame >= key->GetTime() && frame <= 1.0f)
        {
            value = VTriple{a[0], a[1], a[2]};
            return true;
        }
        k = next;
    }
    return false;
}

void Multiply(const float* first, const float* then, float* out)
{
    float t[16];
    MatrixMultiply(first, then, t);
    MatrixCopy(out, t);
}

} // namespace

CZelVVtx3List_AnimInfo::CZelVVtx3List_AnimInfo()
{
    MatrixIdentity(m_BaseMatrix);
}

CZelVVtx3List_AnimInfo::CZelVVtx3List_AnimInfo(const CZelVVtx3List_AnimInfo& source)
    : m_Pivot(source.m_Pivot), m_fFirstFrame(source.m_fFirstFrame), m_fLastFrame(source.m_fLastFrame), m_nNodeID(0)
{
    CopyKeys(source.m_PositionKeys, m_PositionKeys);
    CopyKeys(source.m_RotationKeys, m_RotationKeys);
    CopyKeys(source.m_ScaleKeys, m_ScaleKeys);
    MatrixCopy(m_BaseMatrix, source.m_BaseMatrix);
}

CZelVVtx3List_AnimInfo::~CZelVVtx3List_AnimInfo()
{
    DeleteKeys(m_PositionKeys);
    DeleteKeys(m_RotationKeys);
    DeleteKeys(m_ScaleKeys);
    if (m_pParent != nullptr)
        m_pParent->Release();
}

void CZelVVtx3List_AnimInfo::AddPositionKey(CZelVVtx3List_Keyframe* key)
{
    InsertByTime(m_PositionKeys, key);
}

void CZelVVtx3List_AnimInfo::AddRotationKey(CZelVVtx3List_Keyframe* key)
{
    InsertByTime(m_RotationKeys, key);
}

void CZelVVtx3List_AnimInfo::AddScaleKey(CZelVVtx3List_Keyframe* key)
{
    InsertByTime(m_ScaleKeys, key);
}

void CZelVVtx3List_AnimInfo::SetBaseMatrix(const float* matrix)
{
    if (matrix != nullptr)
        MatrixCopy(m_BaseMatrix, matrix);
}

void CZelVVtx3List_AnimInfo::SetParent(CZelVVtx3List_AnimInfo* parent)
{
    if (parent == this)
        return;
    if (parent != nullptr)
        parent->AddRef();
    if (m_pParent != nullptr)
        m_pParent->Release();
    m_pParent = parent;
}

void CZelVVtx3List_AnimInfo::AddChild(CZelVVtx3List_AnimInfo* child)
{
    if (child != nullptr)
        m_Children.Add(child);
}

CZelVVtx3List_AnimInfo* CZelVVtx3List_AnimInfo::GetChild(ZELDWORD n) const
{
    return n < m_Children.GetSize() ? m_Children[n] : nullptr;
}

void CZelVVtx3List_AnimInfo::GetPositionMatrix(float frame, float* out) const
{
    MatrixIdentity(out);
    VTriple value;
    if (TrackValue(m_PositionKeys, frame, value))
    {
        out[12] = value.x;
        out[13] = value.y;
        out[14] = value.z;
    }
}

void CZelVVtx3List_AnimInfo::GetScaleMatrix(float frame, float* out) const
{
    MatrixIdentity(out);
    VTriple value;
    if (TrackValue(m_ScaleKeys, frame, value))
    {
        out[0] = value.x;
        out[5] = value.y;
        out[10] = value.z;
    }
}

void CZelVVtx3List_AnimInfo::GetRotationMatrix(float frame, float* out) const
{
    MatrixIdentity(out);
    const CZelVVtx3List_Keyframe* previous = nullptr;
    for (ZELDWORD k = NextUsable(m_RotationKeys, 0, kRotationValues); k < m_RotationKeys.GetSize();
         k = NextUsable(m_RotationKeys, k + 1, kRotationValues))
    {
        const CZelVVtx3List_Keyframe* key = m_RotationKeys[k];
        float fraction = 1.0f;
        bool last = false;
        if (!(frame >= key->GetTime()))
        {
            // Before the first key there is nothing to turn from.
            if (previous == nullptr)
                return;
            const float span = key->GetTime() - previous->GetTime();
            fraction = span > 0.0f ? (frame - previous->GetTime()) / span : 0.0f;
            last = true;
        }
        const float* data = key->GetData();
        float rotation[16];
        MatrixRotationAxis(VTriple{data[1], data[2], data[3]}, fraction * data[0], rotation);
        // result × rotation: the key's turn comes first.
        Multiply(rotation, out, out);
        if (last)
            return;
        previous = key;
    }
}

float CZelVVtx3List_AnimInfo::ClampFrame(float frame) const
{
    if (frame < m_fFirstFrame)
        return m_fFirstFrame;
    if (frame > m_fLastFrame)
        return m_fLastFrame;
    return frame;
}

void CZelVVtx3List_AnimInfo::GetLocalMatrix(float frame, float* out) const
{
    float pivot[16];
    MatrixIdentity(pivot);
    pivot[12] = -m_Pivot.x;
    pivot[13] = -m_Pivot.y;
    pivot[14] = -m_Pivot.z;
    float scale[16];
    float rotation[16];
    float position[16];
    GetScaleMatrix(frame, scale);
    GetRotationMatrix(frame, rotation);
    GetPositionMatrix(frame, position);
    // P × R × S × T: the pivot translation first, the position last.
    MatrixCopy(out, pivot);
    Multiply(out, scale, out);
    Multiply(out, rotation, out);
    Multiply(out, position, out);
}

void CZelVVtx3List_AnimInfo::GetTrackMatrix(float frame, float* out) const
{
    // The chain from this node up, ending early at a node met before, so a parent loop read
    // from a damaged file cannot make the evaluation run for ever.
    const CZelVVtx3List_AnimInfo* chain[kMaxParentDepth];
    int depth = 0;
    for (const CZelVVtx3List_AnimInfo* node = this; node != nullptr && depth < kMaxParentDepth; node = node->m_pParent)
    {
        bool seen = false;
        for (int i = 0; i < depth && !seen; ++i)
            seen = chain[i] == node;
        if (seen)
            break;
        chain[depth++] = node;
    }
    // Each node clamps the frame to its own range; a parent is evaluated at the frame as its
    // child clamped it, clamped again to the parent's range.
    float frames[kMaxParentDepth];
    float x = frame;
    for (int i = 0; i < depth; ++i)
    {
        x = chain[i]->ClampFrame(x);
        frames[i] = x;
    }
    // From the top: M(node) = base × M(parent) × local.
    MatrixIdentity(out);
    for (int i = depth - 1; i >= 0; --i)
    {
        float local[16];
        chain[i]->GetLocalMatrix(frames[i], local);
        Multiply(local, out, out);                  // M(parent) × local
        Multiply(out, chain[i]->m_BaseMatrix, out); // base × that
    }
}
