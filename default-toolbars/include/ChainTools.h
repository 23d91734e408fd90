// The "Widgets" toolbar's chain tools: a pulley rope (CAddPulleyCtrlPt) and an electrically
// conductive wire (CAddWireCtrlPt). Left clicks list the chain's points in order (on an existing
// point of the kind, on an object, or for the wire in open space); a right release builds the
// chain through the editor module, joining neighbours with segments. A chain starts at each
// selection and is built once: building clears the list, so a second right release builds
// nothing. The pulley's first point must sit on an interactive object; a chain of fewer than three
// pulley points is not built. Interface thread only (see StockToolBase.h).
#pragma once

#include <vector>

#include "StockToolBase.h"

class CTxCordCtrlPoint;

namespace stockbars
{

// The physics type the pulley's end points need.
constexpr int kPulleyEndBodyType = 1;
// The fewest points a pulley chain is built with.
constexpr std::size_t kMinPulleyPoints = 3;

// One clicked point: a new point at the position, or an existing one.
struct ChainEntry
{
    VTriple position{0.0f, 0.0f, 0.0f};
    CTxCordCtrlPoint* point = nullptr; // existing, not referenced
    CTxWorldObject* parent = nullptr;  // not referenced
};

class CChainTool : public CTxButton
{
public:
    ~CChainTool() override;

    void Render() override;
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;

    const std::vector<ChainEntry>& GetChain() const { return m_Chain; }

protected:
    CChainTool(std::uint32_t pointHint, float previewDrop);
    // Whether the point is already listed.
    bool Lists(const CTxCordCtrlPoint* point) const;

    std::vector<ChainEntry> m_Chain;
    CTxCordCtrlPoint* m_pPreview = nullptr; // owned
    std::uint32_t m_nPointHint;
    float m_fPreviewDrop;
};

class CAddPulleyCtrlPt : public CChainTool
{
public:
    CAddPulleyCtrlPt();
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    void OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;

private:
    void BuildChain();
};

class CAddWireCtrlPt : public CChainTool
{
public:
    CAddWireCtrlPt();
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    void OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;

private:
    void BuildChain();
};

} // namespace stockbars
