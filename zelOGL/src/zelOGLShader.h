// A vertex and pixel program pair compiled for the driver's shader runtime (vp30 and fp30).
//
// Construction compiles both programs and logs whether the pair was created; a program that does
// not compile is kept as missing, and binding the pair then runs that stage fixed function.
// Programs take no parameters from materials: binding fills a fixed set of named uniforms from
// the GL state, the context's first light and its selected material.
#pragma once

#include "zelCg.h"
#include "zelVShader.h"

class CZelVOpenGLContext;
class CZelVOpenGLEngine;

class CZelVOpenGLShader : public CZelVShader
{
public:
    CZelVOpenGLShader(CZelVOpenGLEngine* engine, const char* name, const CZelString& vertexSource,
                      const CZelString& pixelSource, void* cgContext, int vertexProfile, int fragmentProfile);
    // Destroys the programs that exist.
    ~CZelVOpenGLShader() override;

    CZelString GetVertexProgGenMsg() override { return m_strVertexListing; }
    CZelString GetPixelProgGenMsg() override { return m_strPixelListing; }

    int IsVertexProgramValid() const { return cgIsProgram(m_hVertexProgram); }
    int IsPixelProgramValid() const { return cgIsProgram(m_hPixelProgram); }
    CGprogram GetVertexProgram() const { return m_hVertexProgram; }
    CGprogram GetPixelProgram() const { return m_hPixelProgram; }

    // Binds each valid program, enables its profile and fills its parameters from the context;
    // the profile of a missing program is disabled.
    void Bind(CZelVOpenGLContext* context);
    // Back to fixed function for both stages.
    static void Unbind();
    // Fills the parameters of the bound pair again for the next draw (its matrices, light and
    // material), through the parameter handles looked up once at construction.
    void RefreshParameters(CZelVOpenGLContext* context);

    // The parameters of ordinary draws ("mModelViewProj", "mTextureView", "Mvp", "Mprojtex",
    // "eyePositionW", "vLight", "vView", "cDiffuse", "cSpecular", "nShininess").
    static void SetDefaultVertexParameters(CZelVOpenGLContext* context, CGprogram program);
    // "tm", "eyePositionW", "cAmbient", "Plight", "shininess".
    static void SetDefaultFragmentParameters(CZelVOpenGLContext* context, CGprogram program);

    // The handles of the named parameters (null where a program does not declare the name).
    struct SVertexParameters
    {
        CGparameter modelViewProj = nullptr;
        CGparameter textureView = nullptr;
        CGparameter mvp = nullptr;
        CGparameter projTex = nullptr;
        CGparameter eyePosition = nullptr;
        CGparameter light = nullptr;
        CGparameter view = nullptr;
        CGparameter diffuse = nullptr;
        CGparameter specular = nullptr;
        CGparameter shininess = nullptr;
    };
    struct SFragmentParameters
    {
        CGparameter time = nullptr;
        CGparameter eyePosition = nullptr;
        CGparameter ambient = nullptr;
        CGparameter light = nullptr;
        CGparameter shininess = nullptr;
    };
    static SVertexParameters LookUpVertexParameters(CGprogram program);
    static SFragmentParameters LookUpFragmentParameters(CGprogram program);
    static void SetVertexParameters(CZelVOpenGLContext* context, const SVertexParameters& parameters);
    static void SetFragmentParameters(CZelVOpenGLContext* context, const SFragmentParameters& parameters);

private:
    CZelVOpenGLEngine* m_pGLEngine;
    SVertexParameters m_VertexParameters;
    SFragmentParameters m_FragmentParameters;
    CGprogram m_hVertexProgram = nullptr;
    CGprogram m_hPixelProgram = nullptr;
    CZelString m_strVertexListing;
    CZelString m_strPixelListing;
};
