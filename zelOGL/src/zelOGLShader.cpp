/*
 * Compiles a pair of Cg programs, vertex and pixel, and feeds them the state of the current draw.
 * The constructor compiles both and looks up their parameters by name once; Bind then makes the
 * pair current and fills the parameters, and RefreshParameters fills them again for later draws
 * with the same pair. Values come from the GL matrices, the context's first light and its selected
 * material, so these must be set up before either call. A parameter that a program does not
 * declare is a null handle and is skipped.
 */
#include "zelOGLShader.h"

#include <GL/gl.h>

#include "zelConsole.h"
#include "zelOGLContext.h"
#include "zelOGLEngine.h"
#include "zelTime.h"
#include "zelVLight.h"
#include "zelVMath.h"
#include "zelVMaterial.h"

#ifndef GL_TEXTURE0_ARB
#define GL_TEXTURE0_ARB 0x84C0
#endif

using namespace zelVideoNamespace;

namespace
{

// Cg returns null when there is no listing; an empty string stands in for it, so the log text can
// be formatted without a test.
CZelString LastListing(CGcontext context)
{
    const char* listing = cgGetLastListing(context);
    return CZelString(listing != nullptr ? listing : "");
}

CGprogram Compile(CGcontext context, const CZelString& source, int profile, CZelString& listing)
{
    CGprogram program = cgCreateProgram(context, CG_SOURCE, source.GetString(), CGprofile(profile), nullptr, nullptr);
    if (cgIsProgram(program))
        cgGLLoadProgram(program);
    // Read straight after the compile, because the Cg context keeps only the last listing and the
    // next program would replace it. A source that did not compile is never loaded into GL.
    listing = LastListing(context);
    return program;
}

void Set4(CGparameter parameter, float x, float y, float z, float w)
{
    if (parameter != nullptr)
        cgGLSetParameter4f(parameter, x, y, z, w);
}

void Set1(CGparameter parameter, float x)
{
    if (parameter != nullptr)
        cgGLSetParameter1f(parameter, x);
}

void SetState(CGparameter parameter, CGGLenum matrix)
{
    if (parameter != nullptr)
        cgGLSetStateMatrixParameter(parameter, matrix, CG_GL_MATRIX_IDENTITY);
}

void SetMatrix(CGparameter parameter, const float* matrix)
{
    if (parameter != nullptr)
        cgGLSetMatrixParameterfc(parameter, matrix);
}

// out = a × b, column-major.
void Multiply(const float* a, const float* b, float* out)
{
    // An element sits at column * 4 + row, so out[12], for example, is a[0]*b[12] + a[4]*b[13] +
    // a[8]*b[14] + a[12]*b[15]. The result is written while a and b are still being read, so out
    // must be a separate array.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[column * 4 + k];
            out[column * 4 + row] = sum;
        }
}

// The eye in model coordinates: the translation of the inverse model-view.
VTriple EyePosition()
{
    float m[16];
    float inverse[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    MatrixInverse(m, inverse);
    return VTriple{inverse[12], inverse[13], inverse[14]};
}

// Programs are given one light at most: the context's light 0, or null when there is none.
CZelVLight* FirstLight(CZelVOpenGLContext* context)
{
    return context->GetLightCount() > 0 ? context->GetLight(0) : nullptr;
}

// (direction, 0) for a directional light, (position, 1) otherwise.
void LightVector(const CZelVLight* light, float* out)
{
    if (light->GetType() == ZEL_LIGHT_DIRECTIONAL)
    {
        const VTriple d = light->GetDirection();
        out[0] = d.x;
        out[1] = d.y;
        out[2] = d.z;
        out[3] = 0.0f;
        return;
    }
    const VTriple p = light->GetPosition();
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    out[3] = 1.0f;
}

} // namespace

// A source that fails to compile does not stop construction: its parameter handles stay null and
// Bind passes over that stage. The engine may be null, in which case nothing is logged.
CZelVOpenGLShader::CZelVOpenGLShader(CZelVOpenGLEngine* engine, const char* name, const CZelString& vertexSource,
                                     const CZelString& pixelSource, void* cgContext, int vertexProfile,
                                     int fragmentProfile)
    : CZelVShader(engine, vertexSource, pixelSource), m_pGLEngine(engine)
{
    CGcontext context = static_cast<CGcontext>(cgContext);
    m_hVertexProgram = Compile(context, vertexSource, vertexProfile, m_strVertexListing);
    m_hPixelProgram = Compile(context, pixelSource, fragmentProfile, m_strPixelListing);
    m_VertexParameters = LookUpVertexParameters(m_hVertexProgram);
    m_FragmentParameters = LookUpFragmentParameters(m_hPixelProgram);
    SetName(name != nullptr ? name : "");
    if (engine == nullptr)
        return;
    CZelString text;
    if (IsVertexProgramValid() && IsPixelProgramValid())
        text.Format("Shader '%s' created.", GetName());
    else
        text.Format("Shader '%s' failed to create. Last vertex listing returned '%s'. Last pixel listing returned "
                    "'%s'.",
                    GetName(), m_strVertexListing.GetString(), m_strPixelListing.GetString());
    engine->Log(text, ZEL_MSG_INFO, ZEL_PRI_NORMAL);
}

CZelVOpenGLShader::~CZelVOpenGLShader()
{
    if (cgIsProgram(m_hVertexProgram))
        cgDestroyProgram(m_hVertexProgram);
    if (cgIsProgram(m_hPixelProgram))
        cgDestroyProgram(m_hPixelProgram);
    m_hVertexProgram = nullptr;
    m_hPixelProgram = nullptr;
}

void CZelVOpenGLShader::Bind(CZelVOpenGLContext* context)
{
    if (context == nullptr)
        return;
    // The pixel stage of the previous pair is let go first, so the vertex program is never
    // linked against a fragment program of another pair.
    cgGLDisableProfile(CG_PROFILE_FP30);
    // Program and profile go first, then the parameters. Without a valid vertex program the
    // profile is switched off, so fixed function transforms the vertices.
    if (IsVertexProgramValid())
    {
        cgGLBindProgram(m_hVertexProgram);
        cgGLEnableProfile(cgGetProgramProfile(m_hVertexProgram));
        SetVertexParameters(context, m_VertexParameters);
    }
    else
        cgGLDisableProfile(CG_PROFILE_VP30);
    if (IsPixelProgramValid())
    {
        cgGLBindProgram(m_hPixelProgram);
        cgGLEnableProfile(cgGetProgramProfile(m_hPixelProgram));
        SetFragmentParameters(context, m_FragmentParameters);
    }
}

// Touches GL only. The caller keeps its own record of the active shader and has to clear it too.
void CZelVOpenGLShader::Unbind()
{
    cgGLDisableProfile(CG_PROFILE_VP30);
    cgGLDisableProfile(CG_PROFILE_FP30);
}

// The strings are a contract with the Cg sources: renaming one on either side leaves a null
// handle, and the value is silently no longer set. The names mModelViewProj and Mvp both receive
// the same matrix.
CZelVOpenGLShader::SVertexParameters CZelVOpenGLShader::LookUpVertexParameters(CGprogram program)
{
    SVertexParameters parameters;
    if (!cgIsProgram(program))
        return parameters;
    parameters.modelViewProj = cgGetNamedParameter(program, "mModelViewProj");
    parameters.textureView = cgGetNamedParameter(program, "mTextureView");
    parameters.mvp = cgGetNamedParameter(program, "Mvp");
    parameters.projTex = cgGetNamedParameter(program, "Mprojtex");
    parameters.eyePosition = cgGetNamedParameter(program, "eyePositionW");
    parameters.light = cgGetNamedParameter(program, "vLight");
    parameters.view = cgGetNamedParameter(program, "vView");
    parameters.diffuse = cgGetNamedParameter(program, "cDiffuse");
    parameters.specular = cgGetNamedParameter(program, "cSpecular");
    parameters.shininess = cgGetNamedParameter(program, "nShininess");
    return parameters;
}

CZelVOpenGLShader::SFragmentParameters CZelVOpenGLShader::LookUpFragmentParameters(CGprogram program)
{
    SFragmentParameters parameters;
    if (!cgIsProgram(program))
        return parameters;
    parameters.time = cgGetNamedParameter(program, "tm");
    parameters.eyePosition = cgGetNamedParameter(program, "eyePositionW");
    parameters.ambient = cgGetNamedParameter(program, "cAmbient");
    parameters.light = cgGetNamedParameter(program, "Plight");
    parameters.shininess = cgGetNamedParameter(program, "shininess");
    return parameters;
}

// Assumes the pair is already bound; it changes parameter values only, never programs or profiles.
void CZelVOpenGLShader::RefreshParameters(CZelVOpenGLContext* context)
{
    if (context == nullptr)
        return;
    if (IsVertexProgramValid())
        SetVertexParameters(context, m_VertexParameters);
    if (IsPixelProgramValid())
        SetFragmentParameters(context, m_FragmentParameters);
}

// For a program handled outside a shader object. The names are looked up on every call, unlike the
// stored handles that Bind uses.
void CZelVOpenGLShader::SetDefaultVertexParameters(CZelVOpenGLContext* context, CGprogram program)
{
    if (context == nullptr || !cgIsProgram(program))
        return;
    SetVertexParameters(context, LookUpVertexParameters(program));
}

void CZelVOpenGLShader::SetDefaultFragmentParameters(CZelVOpenGLContext* context, CGprogram program)
{
    if (context == nullptr || !cgIsProgram(program))
        return;
    SetFragmentParameters(context, LookUpFragmentParameters(program));
}

void CZelVOpenGLShader::SetVertexParameters(CZelVOpenGLContext* context, const SVertexParameters& p)
{
    SetState(p.modelViewProj, CG_GL_MODELVIEW_PROJECTION_MATRIX);
    // The texture matrix belongs to the active unit, so unit 0 is selected before its matrix is
    // read.
    context->glActiveTextureARB_Safe(GL_TEXTURE0_ARB);
    SetState(p.textureView, CG_GL_TEXTURE_MATRIX);
    SetState(p.mvp, CG_GL_MODELVIEW_PROJECTION_MATRIX);

    float modelView[16];
    float projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    if (p.projTex != nullptr)
    {
        // Halves and shifts clip coordinates so that the visible range -1 to 1 becomes 0 to 1
        // after the division by w: -1 gives -0.5 + 0.5 = 0, and 1 gives 0.5 + 0.5 = 1. The
        // products below apply model-view first, then projection, then this bias.
        static const float kBias[16] = {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f,
                                        0.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f};
        float biasProjection[16];
        float projTex[16];
        Multiply(kBias, projection, biasProjection);
        Multiply(biasProjection, modelView, projTex);
        SetMatrix(p.projTex, projTex);
    }
    if (p.eyePosition != nullptr)
    {
        const VTriple eye = EyePosition();
        Set4(p.eyePosition, eye.x, eye.y, eye.z, 1.0f);
    }

    const CZelVLight* light = FirstLight(context);
    float lightVector[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (light != nullptr)
        LightVector(light, lightVector);
    Set4(p.light, lightVector[0], lightVector[1], lightVector[2], lightVector[3]);
    if (p.view != nullptr)
        cgGLSetParameter3f(p.view, 0.0f, 0.0f, -1.0f);

    const CZelVMaterial* material = context->GetSelectedMaterial();
    // With no light the colours are set to zero explicitly, since Cg parameters keep their values
    // and would otherwise show those of an earlier draw.
    if (light == nullptr)
    {
        Set4(p.diffuse, 0.0f, 0.0f, 0.0f, 0.0f);
        Set4(p.specular, 0.0f, 0.0f, 0.0f, 0.0f);
        Set1(p.shininess, 0.0f);
        return;
    }
    // Without a selected material the light's colour passes unchanged.
    const Color4 white{1.0f, 1.0f, 1.0f, 1.0f};
    const Color4 diffuse = material != nullptr ? material->GetDiffuseColor() : white;
    const Color4 lightDiffuse = light->GetDiffuseColor();
    // Multiplied channel by channel: a material red of 0.5 under a light red of 0.8 gives 0.4. The
    // specular colour below is the material's alone, without the light's share.
    Set4(p.diffuse, diffuse.r * lightDiffuse.r, diffuse.g * lightDiffuse.g, diffuse.b * lightDiffuse.b,
         diffuse.a * lightDiffuse.a);
    const Color4 specular = material != nullptr ? material->GetSpecularColor() : white;
    Set4(p.specular, specular.r, specular.g, specular.b, specular.a);
    Set1(p.shininess, 10.0f);
}

void CZelVOpenGLShader::SetFragmentParameters(CZelVOpenGLContext* context, const SFragmentParameters& p)
{
    // Scaled in double before narrowing to float, so a large counter is not rounded first; an
    // elapsed value of 2500 gives 2.5.
    Set1(p.time, float(double(zelGetTimeElapsed()) * 0.001));
    if (p.eyePosition != nullptr)
    {
        const VTriple eye = EyePosition();
        Set4(p.eyePosition, eye.x, eye.y, eye.z, 1.0f);
    }
    const CZelVLight* light = FirstLight(context);
    const CZelVMaterial* material = context->GetSelectedMaterial();
    if (light == nullptr)
    {
        Set4(p.ambient, 0.0f, 0.0f, 0.0f, 0.0f);
        Set4(p.light, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    else
    {
        const Color4 white{1.0f, 1.0f, 1.0f, 1.0f};
        const Color4 ambient = material != nullptr ? material->GetAmbientColor() : white;
        const Color4 lightAmbient = light->GetAmbientColor();
        Set4(p.ambient, ambient.r * lightAmbient.r, ambient.g * lightAmbient.g, ambient.b * lightAmbient.b,
             ambient.a * lightAmbient.a);
        float lightVector[4];
        LightVector(light, lightVector);
        Set4(p.light, lightVector[0], lightVector[1], lightVector[2], lightVector[3]);
    }
    // Set with or without a light; only a missing material brings in the fallback of 10.
    Set1(p.shininess, material != nullptr ? material->GetShininess() : 10.0f);
}
