#include "zelOGLShader.h"

#include "zelOGLEngine.h"

CZelVOpenGLShader::CZelVOpenGLShader(CZelVOpenGLEngine* engine, const char* name, const CZelString& vertexSource,
                                     const CZelString& pixelSource, void*, int, int)
    : CZelVShader(engine, vertexSource, pixelSource)
{
    SetName(name);
}

CZelVOpenGLShader::~CZelVOpenGLShader() = default;
