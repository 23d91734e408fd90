// A group of world objects that move together: the element list (CTxGroup, no references), the
// bounds around its elements, its own matrix, and the centre it had before it began to topple and
// the matrix it had before a rollback, which its elements' world matrices are built from during
// a run. Machine templates use the same class.
#pragma once

#include <cstdint>

#include "TxGroup.h"
#include "zelMathTypes.h"

class CTxWorldObject;

class TX_API CTxWorldObjectGroup : public CTxGroup
{
public:
    explicit CTxWorldObjectGroup(long id = 0, const char* name = nullptr);
    ~CTxWorldObjectGroup() override;

    // Element changes that recalculate the bounds only when asked.
    void AddWorldObject(CTxWorldObject* object, int recalculate);
    void RemoveWorldObject(CTxWorldObject* object, int recalculate);
    // The box around every element's bounds; zero without elements.
    virtual void CalculateBounds();
    void GetBounds(VTriple& minimum, VTriple& maximum) const;
    VTriple GetCenter() const;

    const float* GetMatrix() const { return m_Matrix; }
    void SetMatrix(const float m[16]);
    const VTriple& GetPreToppleCenter() const { return m_PreToppleCentre; }
    void SetPreToppleCenter(const VTriple& centre) { m_PreToppleCentre = centre; }
    const float* GetPreRollbackMatrix() const { return m_PreRollbackMatrix; }
    void SetPreRollbackMatrix(const float m[16]);
    virtual int GetReturnedToToyBox() { return 0; }

    // Selection: the flag is stored and every member is given it when the flag is 0 or the
    // member's hint has a bit of kinds; any other member is unselected and so is the group.
    virtual void Select(int selected, std::uint32_t kinds);
    void SelectFlat(int selected) { m_bSelected = selected; }
    int IsSelected() const { return m_bSelected; }

private:
    float m_Matrix[16];
    float m_PreRollbackMatrix[16];
    VTriple m_PreToppleCentre{};
    VTriple m_BoundsMin{};
    VTriple m_BoundsMax{};
    int m_bSelected = 0;
};
