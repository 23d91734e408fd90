/*
 * Holds a vertex and pixel source pair for an engine and compares it, ignoring case, with another
 * pair; both message getters return an empty string.
 */
#include "zelVShader.h"

CZelVShader::CZelVShader(CZelVideoEngine* engine, const CZelString& vertexSource, const CZelString& pixelSource)
    : m_strVertex(vertexSource), m_strPixel(pixelSource), m_pEngine(engine)
{
}

CZelVShader::~CZelVShader() = default;

CZelString CZelVShader::GetVertexProgGenMsg()
{
    return CZelString();
}

CZelString CZelVShader::GetPixelProgGenMsg()
{
    return CZelString();
}

int CZelVShader::Compare(const CZelString& vertexSource, const CZelString& pixelSource) const
{
    const int vertex = m_strVertex.CompareNoCase(vertexSource);
    const int pixel = m_strPixel.CompareNoCase(pixelSource);
    if (vertex == 0 && pixel == 0)
        return 0;
    // The weighted sum alone could cancel out (-2 + 2 × 1) for two different pairs.
    const int sum = vertex + 2 * pixel;
    // Only zero against nonzero carries meaning: a cancelled sum becomes 1 whichever pair comes
    // first.
    return sum != 0 ? sum : 1;
}
