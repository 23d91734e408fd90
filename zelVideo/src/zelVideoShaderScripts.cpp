/*
 * Supplies default GLSL sources for six effects, held as constant strings in two tables that share
 * one index. A caller asks for the vertex and the pixel program with the same type number and
 * compiles them as a pair. The halves meet through their varyings: the vertex program writes them
 * and the pixel program reads them under the same names, so a renamed varying has to change in
 * both tables. The uniform names must also stay as they are, because values are bound through
 * them.
 */
#include "zelVideoShaderScripts.h"

namespace
{

// Each program reads the fixed vertex inputs (gl_Vertex, gl_Normal, gl_MultiTexCoord0 and, for
// the tangent, gl_MultiTexCoord1); the uniform names are the interface the driver binds by.
const char* const kVertex[6] = {
    // 0: bump-mapped lighting.
    "#version 120\n"
    "uniform mat4 mModelViewProj;\n"
    "uniform mat4 mTextureView;\n"
    "uniform vec4 cDiffuse;\n"
    "uniform vec4 cSpecular;\n"
    "uniform vec4 vLight;\n"
    "varying vec2 texCoord;\n"
    "varying vec3 lightVector;\n"
    "varying vec3 normal;\n"
    "varying vec3 tangent;\n"
    "void main()\n"
    "{\n"
    "    vec4 position = gl_Vertex;\n"
    "    gl_Position = mModelViewProj * position;\n"
    "    vec3 light = vLight.w == 0.0 ? normalize(vLight.xyz) : normalize(vLight.xyz - position.xyz);\n"
    "    vec3 t = gl_MultiTexCoord1.xyz;\n"
    "    vec3 b = t * gl_Normal;\n"
    "    lightVector = vec3(dot(t, light), dot(b, light), dot(gl_Normal, light));\n"
    "    texCoord = (mTextureView * vec4(gl_MultiTexCoord0.xy, 0.0, 1.0)).xy;\n"
    "    normal = gl_Normal;\n"
    "    tangent = t;\n"
    "    gl_FrontColor = cDiffuse;\n"
    "    gl_FrontSecondaryColor = cSpecular;\n"
    "}\n",
    // 1: cube-map reflection.
    "#version 120\n"
    "uniform mat4 mModelViewProj;\n"
    "uniform vec3 eyePositionW;\n"
    "varying vec2 texCoord;\n"
    "varying vec3 reflection;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = mModelViewProj * gl_Vertex;\n"
    "    texCoord = gl_MultiTexCoord0.xy;\n"
    "    reflection = reflect(gl_Vertex.xyz - eyePositionW, normalize(gl_Normal));\n"
    "}\n",
    // 2: rippled planar reflection.
    "#version 120\n"
    "uniform mat4 mModelViewProj;\n"
    "uniform mat4 Mprojtex;\n"
    "varying vec2 texCoord;\n"
    "varying vec4 projCoord;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = mModelViewProj * gl_Vertex;\n"
    "    projCoord = Mprojtex * vec4(gl_Vertex.xyz + gl_Normal * 0.0, 1.0);\n"
    "    texCoord = gl_MultiTexCoord0.xy;\n"
    "}\n",
    // 3: simple texturing.
    "#version 120\n"
    "uniform mat4 mModelViewProj;\n"
    "uniform mat4 mTextureView;\n"
    "varying vec2 texCoord;\n"
    "varying vec3 position;\n"
    "varying vec3 normal;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = mModelViewProj * gl_Vertex;\n"
    "    position = gl_Vertex.xyz;\n"
    "    normal = gl_Normal;\n"
    "    texCoord = gl_MultiTexCoord0.xy;\n"
    "}\n",
    // 4: soft shadow, depth pass.
    "#version 120\n"
    "uniform mat4 mLightViewProj;\n"
    "varying float depth;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = mLightViewProj * gl_Vertex;\n"
    "    depth = 0.5 + gl_Position.z * 0.5;\n"
    "}\n",
    // 5: off-screen soft shadow, shadow term.
    "#version 120\n"
    "uniform mat4 mModelViewProj;\n"
    "uniform mat4 mTextureView;\n"
    "varying vec4 shadowCoord;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = mModelViewProj * gl_Vertex;\n"
    "    shadowCoord = mTextureView * gl_Vertex;\n"
    "}\n",
};

// Entries follow the order of kVertex. Normal maps store -1 to 1 as 0 to 1, so a texel of 0.5 is
// read back as 0. In entry 2 the ripple is multiplied by coord.w to cancel the later projective
// divide, leaving a shift of at most about 0.01. Entry 5 averages nine taps spaced 1/512 apart,
// each 0.5 in shadow or 1.0 in light: three shadowed taps give (6 + 1.5) / 9, about 0.83. Its
// 0.003 bias keeps a surface from shadowing itself through rounding.
const char* const kPixel[6] = {
    "#version 120\n"
    "uniform sampler2D oTexture;\n"
    "uniform sampler2D oNormalMap;\n"
    "uniform vec4 cAmbient;\n"
    "uniform float shininess;\n"
    "varying vec2 texCoord;\n"
    "varying vec3 lightVector;\n"
    "void main()\n"
    "{\n"
    "    vec3 n = texture2D(oNormalMap, texCoord).xyz * 2.0 - 1.0;\n"
    "    float nDotL = clamp(dot(n, lightVector * 2.0 - 1.0), 0.0, 1.0);\n"
    "    vec4 lit = cAmbient + gl_Color * nDotL + gl_SecondaryColor * clamp(pow(nDotL, shininess), 0.0, 1.0);\n"
    "    gl_FragColor = vec4((lit * texture2D(oTexture, texCoord)).rgb, 1.0);\n"
    "}\n",
    "#version 120\n"
    "uniform sampler2D decalMap;\n"
    "uniform sampler2D normalMap;\n"
    "uniform samplerCube environmentMap;\n"
    "varying vec2 texCoord;\n"
    "varying vec3 reflection;\n"
    "void main()\n"
    "{\n"
    "    vec4 decal = texture2D(decalMap, texCoord);\n"
    "    gl_FragColor = mix(decal, textureCube(environmentMap, reflection), 1.0);\n"
    "}\n",
    "#version 120\n"
    "uniform sampler2D decalMap;\n"
    "uniform sampler2D oNormalMap;\n"
    "uniform sampler2D ReflectMap;\n"
    "uniform float tm;\n"
    "varying vec2 texCoord;\n"
    "varying vec4 projCoord;\n"
    "void main()\n"
    "{\n"
    "    vec3 ripple = texture2D(oNormalMap, texCoord * 15.0 + vec2(tm * 0.3)).xyz * 2.0 - 1.0;\n"
    "    vec4 coord = projCoord;\n"
    "    coord.xy += ripple.xy * coord.w * 0.01;\n"
    "    vec4 colour = mix(texture2D(decalMap, texCoord), texture2DProj(ReflectMap, coord), 0.5);\n"
    "    gl_FragColor = vec4(colour.rgb, 1.0);\n"
    "}\n",
    "#version 120\n"
    "uniform sampler2D oTexture;\n"
    "varying vec2 texCoord;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = vec4(texture2D(oTexture, texCoord).rgb, 1.0);\n"
    "}\n",
    "#version 120\n"
    "varying float depth;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = vec4(depth, depth, depth, 1.0);\n"
    "}\n",
    "#version 120\n"
    "uniform sampler2D oShadowMap;\n"
    "varying vec4 shadowCoord;\n"
    "float Tap(vec2 offset)\n"
    "{\n"
    "    vec4 coord = shadowCoord + vec4(offset * shadowCoord.w, 0.0, 0.0);\n"
    "    float reference = (0.5 + (shadowCoord.z / shadowCoord.w) * 0.5) - 0.003;\n"
    "    return texture2DProj(oShadowMap, coord).r < reference ? 0.5 : 1.0;\n"
    "}\n"
    "void main()\n"
    "{\n"
    "    float d = 1.0 / 512.0;\n"
    "    float sum = Tap(vec2(0.0, 0.0)) + Tap(vec2(d, 0.0)) + Tap(vec2(-d, 0.0)) + Tap(vec2(0.0, d))\n"
    "        + Tap(vec2(0.0, -d)) + Tap(vec2(d, d)) + Tap(vec2(-d, -d)) + Tap(vec2(d, -d)) + Tap(vec2(-d, d));\n"
    "    gl_FragColor = vec4(sum / 9.0);\n"
    "}\n",
};

} // namespace

// Gives the vertex source for types 0 to 5 and null for anything else, so -1 and 6 both yield null
// and callers must test the result. The string is a literal that lives as long as the program and
// must not be freed.
const char* zelVideoDefaultVertexProgram(int type)
{
    // The range test runs before the table is indexed. Its 6 repeats the array size, so a new
    // effect means raising the number here, in the pixel lookup and in both tables.
    return type >= 0 && type < 6 ? kVertex[type] : nullptr;
}

// Accepts the same range as the vertex lookup, so a type that has one half also has the other: 5
// returns the nine-tap shadow program that goes with kVertex[5].
const char* zelVideoDefaultPixelProgram(int type)
{
    return type >= 0 && type < 6 ? kPixel[type] : nullptr;
}
