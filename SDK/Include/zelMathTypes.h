// Plain float records shared by the base library, the video engine and every engine interface.
// They are plain data: copied bytewise, stored in T_ZELArray, written field by field.
#pragma once

struct VDouble
{
    float x, y;
};

struct VTriple
{
    float x, y, z;
};

// The vector operations every geometry file needs, inline so that plain loops stay plain.
inline VTriple VTripleSub(const VTriple& a, const VTriple& b)
{
    return VTriple{a.x - b.x, a.y - b.y, a.z - b.z};
}

inline VTriple VTripleCross(const VTriple& a, const VTriple& b)
{
    return VTriple{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float VTripleDot(const VTriple& a, const VTriple& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

struct VQuad
{
    float x, y, z, w;
};

// A rectangle by two opposite corners: (x1, y1) the minimum, (x2, y2) the maximum.
struct VRectangle
{
    float x1, y1, x2, y2;
};

// An axis-aligned box by its minimum and maximum corners.
struct VBox
{
    VTriple min, max;
};

struct Quat
{
    float x, y, z, w;
};

struct Color4
{
    float r, g, b, a;
};

// Hue in degrees; lightness comes before saturation.
struct HSL4
{
    float h, l, s, a;
};

// The plane a x + b y + c z + d = 0; (a, b, c) is its normal.
struct Plane4
{
    float a, b, c, d;
};

// A polygon vertex, the unit of every immediate-mode draw: twelve floats, 48 bytes, compared as
// a whole.
struct PolyVert
{
    VTriple pos;
    VTriple normal;
    float u, v;
    Color4 color;
};
