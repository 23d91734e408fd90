// A small writer of 3DS files for the reader's tests: chunks with their data and children,
// and builders for the pieces the tests combine (materials, mesh objects, lights, cameras,
// key-frame nodes).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Builds a binary chunk file in memory as a tree and flattens it to bytes. Each chunk gathers its
// own data through chained calls that return the chunk itself, and takes copies of finished child
// chunks. The builders below assemble such trees from plain structs and vectors, and File joins
// them under one root and calls Bytes, which walks the tree recursively. Because children are
// copied, a chunk must be complete before it is added to its parent. Nothing checks the values, so
// malformed input is written as given.
struct Chunk3DS
{
    std::uint16_t id = 0;
    std::vector<std::uint8_t> data;
    std::vector<Chunk3DS> children;
    // When set, written as the chunk's length instead of the real one.
    bool lengthOverride = false;
    std::uint32_t length = 0;

    explicit Chunk3DS(std::uint16_t chunkId) : id(chunkId) {}

    Chunk3DS& U8(std::uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    // Low byte first, whatever the host's byte order; the wider writers build on this one.
    Chunk3DS& U16(std::uint16_t v)
    {
        data.push_back(std::uint8_t(v));
        data.push_back(std::uint8_t(v >> 8));
        return *this;
    }
    Chunk3DS& U32(std::uint32_t v)
    {
        U16(std::uint16_t(v));
        return U16(std::uint16_t(v >> 16));
    }
    Chunk3DS& F32(float f)
    {
        // Copies the bit pattern, since a cast would convert the value: 1.0f becomes 0x3F800000
        // and is stored as 00 00 80 3F.
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return U32(bits);
    }
    Chunk3DS& Vec(float x, float y, float z) { return F32(x).F32(y).F32(z); }
    // With terminate false the closing zero is left out, so the string runs straight into whatever
    // follows it.
    Chunk3DS& Str(const std::string& s, bool terminate = true)
    {
        data.insert(data.end(), s.begin(), s.end());
        if (terminate)
            data.push_back(0);
        return *this;
    }
    Chunk3DS& Add(const Chunk3DS& child)
    {
        children.push_back(child);
        return *this;
    }
    Chunk3DS& Length(std::uint32_t value)
    {
        lengthOverride = true;
        length = value;
        return *this;
    }

    // Own data comes first, then the children in the order they were added. The length counts the
    // 6 header bytes and all children: Version(3) holds 4 data bytes, so it gives 02 00 0A 00 00
    // 00 03 00 00 00.
    std::vector<std::uint8_t> Bytes() const
    {
        std::vector<std::uint8_t> body = data;
        for (const Chunk3DS& c : children)
        {
            const std::vector<std::uint8_t> b = c.Bytes();
            body.insert(body.end(), b.begin(), b.end());
        }
        // An override changes only the number in this header. The body is still written whole, and
        // a parent counts the real bytes.
        const std::uint32_t total = lengthOverride ? length : std::uint32_t(body.size() + 6);
        std::vector<std::uint8_t> out = {std::uint8_t(id),          std::uint8_t(id >> 8),
                                         std::uint8_t(total),       std::uint8_t(total >> 8),
                                         std::uint8_t(total >> 16), std::uint8_t(total >> 24)};
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
};

struct Face3DS
{
    std::uint16_t a, b, c;
};

struct Key3DS
{
    std::uint32_t frame;
    std::vector<float> values;
    std::uint16_t spline = 0;
};

namespace writer3ds
{

inline Chunk3DS Version(std::uint32_t version = 3)
{
    return Chunk3DS(0x0002).U32(version);
}

inline Chunk3DS Colour24(std::uint16_t slot, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return Chunk3DS(slot).Add(Chunk3DS(0x0011).U8(r).U8(g).U8(b));
}

// A material with a diffuse colour; a transparency below 0 writes no transparency chunk.
inline Chunk3DS Material(const std::string& name, std::uint8_t r, std::uint8_t g, std::uint8_t b, int transparency = 0,
                         const std::string& map = std::string())
{
    Chunk3DS m(0xAFFF);
    m.Add(Chunk3DS(0xA000).Str(name));
    m.Add(Colour24(0xA020, r, g, b));
    if (transparency >= 0)
        m.Add(Chunk3DS(0xA050).Add(Chunk3DS(0x0030).U16(std::uint16_t(transparency))));
    if (!map.empty())
        m.Add(Chunk3DS(0xA200).Add(Chunk3DS(0xA300).Str(map)));
    return m;
}

struct Group3DS
{
    std::string material;
    std::vector<std::uint16_t> faces;
};

// A mesh object; axes holds the 12 floats of the local axis chunk (none when empty).
inline Chunk3DS Mesh(const std::string& name, const std::vector<float>& vertices, const std::vector<Face3DS>& faces,
                     const std::vector<Group3DS>& groups = {}, const std::vector<float>& axes = {},
                     const std::vector<float>& texCoords = {})
{
    Chunk3DS vertexList(0x4110);
    // The count is in whole vertices and cut to 16 bits, while the loop writes every float: 7
    // floats give a count of 2 and one stray float.
    vertexList.U16(std::uint16_t(vertices.size() / 3));
    for (float v : vertices)
        vertexList.F32(v);
    Chunk3DS mesh(0x4100);
    mesh.Add(vertexList);
    if (!texCoords.empty())
    {
        Chunk3DS uv(0x4140);
        uv.U16(std::uint16_t(texCoords.size() / 2));
        for (float t : texCoords)
            uv.F32(t);
        mesh.Add(uv);
    }
    if (!axes.empty())
    {
        Chunk3DS local(0x4160);
        for (float a : axes)
            local.F32(a);
        mesh.Add(local);
    }
    // Without faces no face list is written, and any groups passed in are dropped with it.
    if (!faces.empty())
    {
        Chunk3DS faceList(0x4120);
        faceList.U16(std::uint16_t(faces.size()));
        for (const Face3DS& f : faces)
            faceList.U16(f.a).U16(f.b).U16(f.c).U16(7);
        for (const Group3DS& g : groups)
        {
            Chunk3DS group(0x4130);
            group.Str(g.material).U16(std::uint16_t(g.faces.size()));
            for (std::uint16_t f : g.faces)
                group.U16(f);
            // Groups are children of the face list, so they land after its face records.
            faceList.Add(group);
        }
        mesh.Add(faceList);
    }
    return Chunk3DS(0x4000).Str(name).Add(mesh);
}

// The number of values per key is not stored, so the caller must supply as many as the track's
// kind needs; the defaults in Node3DS use three for position and scale, four for rotation.
inline Chunk3DS Track(std::uint16_t id, const std::vector<Key3DS>& keys)
{
    Chunk3DS t(id);
    t.U16(0).U32(0).U32(0).U32(std::uint32_t(keys.size()));
    for (const Key3DS& k : keys)
    {
        t.U32(k.frame).U16(k.spline);
        // Each of the low five spline bits that is set adds one float before the values: 0x11 adds
        // two. Higher bits go into the word but add nothing.
        for (std::uint16_t bit = 1; bit <= 0x10; bit <<= 1)
        {
            if (k.spline & bit)
                t.F32(0.25f);
        }
        for (float v : k.values)
            t.F32(v);
    }
    return t;
}

// The defaults give each track a single key at frame 0, so a test sets only what it cares about.
struct Node3DS
{
    std::uint16_t id = 0;
    std::string object;
    std::uint16_t parent = 0xFFFF;
    std::string instance;
    float pivot[3] = {0, 0, 0};
    std::vector<Key3DS> position = {{0, {0, 0, 0}}};
    std::vector<Key3DS> rotation = {{0, {0, 0, 0, 1}}};
    std::vector<Key3DS> scale = {{0, {1, 1, 1}}};
};

inline Chunk3DS Node(const Node3DS& n)
{
    Chunk3DS node(0xB002);
    node.Add(Chunk3DS(0xB030).U16(n.id));
    node.Add(Chunk3DS(0xB010).Str(n.object).U16(0).U16(0).U16(n.parent));
    if (!n.instance.empty())
        node.Add(Chunk3DS(0xB011).Str(n.instance));
    node.Add(Chunk3DS(0xB013).Vec(n.pivot[0], n.pivot[1], n.pivot[2]));
    node.Add(Track(0xB020, n.position));
    node.Add(Track(0xB021, n.rotation));
    node.Add(Track(0xB022, n.scale));
    return node;
}

// main(version, editor data(pieces...), key-frame section(nodes...)).
inline std::vector<std::uint8_t> File(const std::vector<Chunk3DS>& editor, const std::vector<Node3DS>& nodes = {},
                                      std::uint32_t version = 3)
{
    Chunk3DS main(0x4D4D);
    main.Add(Version(version));
    Chunk3DS data(0x3D3D);
    // This value stays fixed; the version argument reaches only the chunk made by Version.
    data.Add(Chunk3DS(0x3D3E).U32(3));
    for (const Chunk3DS& c : editor)
        data.Add(c);
    main.Add(data);
    // With no nodes the whole section is absent, not empty. With no editor pieces either, the file
    // is 32 bytes: 6 for the root header, 10 for the version, 6 for the data header and 10 for its
    // fixed child.
    if (!nodes.empty())
    {
        Chunk3DS keyframes(0xB000);
        for (const Node3DS& n : nodes)
            keyframes.Add(Node(n));
        main.Add(keyframes);
    }
    return main.Bytes();
}

} // namespace writer3ds
