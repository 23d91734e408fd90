// A compiled vertex and pixel program pair. Drivers derive their compiled form from it; the
// engine caches pairs so that each distinct pair of sources is compiled once.
#pragma once

#include "zelObject.h"
#include "zelString.h"

class CZelVideoEngine;

class ZEL_API CZelVShader : public CZelObject
{
public:
    // Copies the two sources.
    CZelVShader(CZelVideoEngine* engine, const CZelString& vertexSource, const CZelString& pixelSource);
    ~CZelVShader() override;

    // The compiler's messages for each program; empty in the base.
    virtual CZelString GetVertexProgGenMsg();
    virtual CZelString GetPixelProgGenMsg();

    // 0 when both sources match these ignoring case, non-zero otherwise.
    int Compare(const CZelString& vertexSource, const CZelString& pixelSource) const;

    const CZelString& GetVertexSource() const { return m_strVertex; }
    const CZelString& GetPixelSource() const { return m_strPixel; }
    CZelVideoEngine* GetEngine() const { return m_pEngine; }

private:
    CZelString m_strVertex;
    CZelString m_strPixel;
    CZelVideoEngine* m_pEngine;
};
