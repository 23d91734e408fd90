// A vertex and pixel program pair compiled for the driver's shader runtime.
#pragma once

#include "zelVShader.h"

class CZelVOpenGLEngine;

class CZelVOpenGLShader : public CZelVShader
{
public:
    CZelVOpenGLShader(CZelVOpenGLEngine* engine, const char* name, const CZelString& vertexSource,
                      const CZelString& pixelSource, void* cgContext, int vertexProfile, int fragmentProfile);
    ~CZelVOpenGLShader() override;
};
