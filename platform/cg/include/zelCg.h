// The shader-program runtime the OpenGL driver compiles and binds its programs with, over GLSL.
//
// The driver's calls follow the classic program-runtime pattern: a context owns programs; a
// program is compiled for a vertex or a fragment profile; bound programs run while their profile
// is enabled; uniform parameters are looked up by name and set from values or GL state.
//
// Mapping onto GLSL (compatibility profile):
// - The two profiles (vp30, fp30) are supported when the current GL context runs GLSL (GL 2.0).
// - A program is one GLSL shader object; its listing is the compile log (empty when clean).
//   A source that does not compile gives no program (null) and leaves the log as the listing.
// - The bound vertex and fragment programs of the enabled profiles are linked as one GL program
//   per pair (cached); a disabled or missing stage runs fixed function. A pair that does not
//   link runs fixed function for both stages and leaves the link log as the listing.
// - Samplers take texture units in declaration order (vertex source first, then fragment).
// - Parameters keep their values per program and are sent to every pair the program is linked
//   into when that pair runs. A name the program does not use gives a null parameter.
//
// All calls run on the thread whose GL context is current; they take no locks.
#pragma once

#include <cstddef>

typedef struct _CGcontext* CGcontext;
typedef struct _CGprogram* CGprogram;
typedef struct _CGparameter* CGparameter;

enum CGprofile
{
    CG_PROFILE_UNKNOWN = 0,
    CG_PROFILE_VP30 = 6148,
    CG_PROFILE_FP30 = 6149,
};

enum CGenum
{
    CG_SOURCE = 4112,
};

enum CGerror
{
    CG_NO_ERROR = 0,
    CG_COMPILER_ERROR = 1,
    CG_INVALID_PARAMETER_ERROR = 2,
    CG_INVALID_PROFILE_ERROR = 3,
    CG_INVALID_CONTEXT_HANDLE_ERROR = 16,
    CG_INVALID_PROGRAM_HANDLE_ERROR = 17,
    CG_LINK_ERROR = 40,
};

// Which GL matrix a state-matrix parameter takes, and how it is transformed.
enum CGGLenum
{
    CG_GL_MATRIX_IDENTITY = 0,
    CG_GL_MATRIX_TRANSPOSE = 1,
    CG_GL_MATRIX_INVERSE = 2,
    CG_GL_MATRIX_INVERSE_TRANSPOSE = 3,
    CG_GL_MODELVIEW_MATRIX = 4,
    CG_GL_PROJECTION_MATRIX = 5,
    CG_GL_TEXTURE_MATRIX = 6,
    CG_GL_MODELVIEW_PROJECTION_MATRIX = 7,
};

// ---- Contexts and profiles ------------------------------------------------------------------------
CGcontext cgCreateContext();
// Destroys the context's programs (and their linked pairs); null does nothing.
void cgDestroyContext(CGcontext context);
int cgIsContext(CGcontext context);
// 1 for vp30 and fp30 when a GL context is current and runs GLSL, else 0.
int cgGLIsProfileSupported(CGprofile profile);
void cgGLEnableProfile(CGprofile profile);
void cgGLDisableProfile(CGprofile profile);
// The listing of the context's last compile or link ("" when clean; null for a bad context).
const char* cgGetLastListing(CGcontext context);
// The last error, cleared by the call.
CGerror cgGetError();

// ---- Programs -------------------------------------------------------------------------------------
// program type must be CG_SOURCE; entry and args are accepted and ignored (the entry point is
// the source's main). Null when the source does not compile (the listing tells why).
CGprogram cgCreateProgram(CGcontext context, CGenum programType, const char* source, CGprofile profile,
                          const char* entry, const char** args);
int cgIsProgram(CGprogram program);
// Nothing to do once compiled; kept for the calling pattern.
void cgGLLoadProgram(CGprogram program);
// Binds the program on its profile (null programs are refused with an error).
void cgGLBindProgram(CGprogram program);
void cgDestroyProgram(CGprogram program);
CGprofile cgGetProgramProfile(CGprogram program);

// ---- Parameters -----------------------------------------------------------------------------------
// Null when the program does not use a uniform of that name.
CGparameter cgGetNamedParameter(CGprogram program, const char* name);
void cgGLSetParameter1f(CGparameter parameter, float x);
void cgGLSetParameter3f(CGparameter parameter, float x, float y, float z);
void cgGLSetParameter4f(CGparameter parameter, float x, float y, float z, float w);
void cgGLSetParameter4fv(CGparameter parameter, const float* values);
// Sixteen floats, column-major.
void cgGLSetMatrixParameterfc(CGparameter parameter, const float* matrix);
// The current GL matrix (modelview, projection, texture of the active unit, or their product),
// transformed as asked.
void cgGLSetStateMatrixParameter(CGparameter parameter, CGGLenum matrix, CGGLenum transform);
// Reads the parameter's value back (from GL when a pair holding it runs, else the stored value):
// at most count floats, column-major for matrices. Answers the number written.
int cgGetParameterValuefr(CGparameter parameter, int count, float* values);

// ---- Test hooks -----------------------------------------------------------------------------------
// While set, cgGLIsProfileSupported answers 0 (tests of the driver's fallback).
void zelCgSetFailProfileCheck(int fail);
// The GL program name of the pair running now (0: fixed function).
unsigned int zelCgGetCurrentGLProgram();
