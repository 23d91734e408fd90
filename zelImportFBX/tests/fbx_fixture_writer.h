// Small FBX documents built in code for the import plug-in's tests, fuzz corpus and benchmark:
// a tree of records with typed values, written as FBX 7.4 ASCII text or as FBX 7.4 binary.
//
// FbxScene describes what the tests need (mesh models under a root, polygons, UVs, a texture,
// two-bone skins, translation curves, the time span) and turns it into the record tree.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace FbxFixture
{

// One value of a record. The type letters are the binary format's: I int32, L int64, D double,
// S text, i int32 array, l int64 array, d double array.
struct Value
{
    char type = 'I';
    std::int64_t integer = 0;
    double real = 0;
    std::string text;
    std::vector<std::int64_t> integers;
    std::vector<double> reals;

    static Value I(std::int64_t v) { return Value{'I', v, 0, {}, {}, {}}; }
    static Value L(std::int64_t v) { return Value{'L', v, 0, {}, {}, {}}; }
    static Value D(double v) { return Value{'D', 0, v, {}, {}, {}}; }
    static Value S(std::string v) { return Value{'S', 0, 0, std::move(v), {}, {}}; }
    // Elements are held as 64-bit integers whatever the array type. WriteBinary narrows an i array
    // to 32 bits each, so the values given here must fit in that range.
    static Value Ints(std::vector<std::int64_t> v) { return Value{'i', 0, 0, {}, std::move(v), {}}; }
    static Value Longs(std::vector<std::int64_t> v) { return Value{'l', 0, 0, {}, std::move(v), {}}; }
    static Value Reals(std::vector<double> v) { return Value{'d', 0, 0, {}, {}, std::move(v)}; }
};

struct Record
{
    std::string name;
    std::vector<Value> values;
    std::vector<Record> children;

    // Takes the child by value, so a record passed by name is copied and later changes to the
    // caller's variable don't reach the tree. The returned reference points into children and
    // holds only until the next Add on the same record, which may move the storage.
    Record& Add(Record child)
    {
        children.push_back(std::move(child));
        return children.back();
    }
};

inline Record R(std::string name, std::vector<Value> values = {}, std::vector<Record> children = {})
{
    return Record{std::move(name), std::move(values), std::move(children)};
}

// A "P:" property line of a Properties70 block.
inline Record P(const std::string& name, const std::string& type, std::vector<Value> values)
{
    // Four strings come first, the last two empty, so the property's own values start at index 4.
    // A three-component translation therefore gives a record of seven values.
    std::vector<Value> all = {Value::S(name), Value::S(type), Value::S(""), Value::S("")};
    all.insert(all.end(), values.begin(), values.end());
    return R("P", all);
}

// ---- ASCII ----

inline std::string Base64(const std::vector<std::int64_t>& bytes)
{
    // The 64 digits in order, indexed by a 6-bit value. Three bytes make four digits, and a short
    // last group is padded with '='. The single byte 0x4D gives indices 19 and 16 and then two
    // pads, "TQ==". An empty list gives an empty string.
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        // The mask keeps the low 8 bits of the 64-bit element, so a value outside 0 to 255 can't
        // spill into the neighbouring bytes of the group.
        std::uint32_t group = std::uint32_t(bytes[i] & 0xFF) << 16;
        if (i + 1 < bytes.size())
            group |= std::uint32_t(bytes[i + 1] & 0xFF) << 8;
        if (i + 2 < bytes.size())
            group |= std::uint32_t(bytes[i + 2] & 0xFF);
        out += kDigits[(group >> 18) & 63];
        out += kDigits[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
    }
    return out;
}

inline void AppendNumber(std::string& out, double v)
{
    char text[40];
    // Seventeen significant digits are enough for a double to read back unchanged. The longest
    // form, such as a negative number with a three-digit exponent, takes 24 characters, so it fits
    // the buffer. Whole numbers come out without a decimal point: 100.0 prints as "100".
    std::snprintf(text, sizeof text, "%.17g", v);
    out += text;
}

// Appends one record and, by recursion, its whole subtree. depth is the number of tabs before the
// record; a closing brace goes back to that depth, while array data and children sit one deeper.
inline void WriteAscii(const Record& record, int depth, std::string& out)
{
    out.append(std::size_t(depth), '\t');
    out += record.name + ": ";
    for (std::size_t i = 0; i < record.values.size(); ++i)
    {
        const Value& v = record.values[i];
        if (i != 0)
            out += ", ";
        switch (v.type)
        {
        case 'I':
        // Text has no width marker, so both integer types print alike; only the binary form keeps
        // them apart.
        case 'L': out += std::to_string(v.integer); break;
        case 'D': AppendNumber(out, v.real); break;
        // The text goes between the quotes as it stands, without escaping, so it must not contain
        // a double quote.
        case 'S': out += "\"" + v.text + "\""; break;
        case 'R': out += "\"" + Base64(v.integers) + "\""; break;
        default:
        {
            // An array stands alone as the record's value: "*count { a: ... }".
            const std::size_t n = v.type == 'd' ? v.reals.size() : v.integers.size();
            // For the integers 1, 2, 3 this gives "*3 {", then a line "a: 1,2,3", then "}". The
            // count comes before the elements, and an empty array still gets its braces with
            // nothing after "a: ".
            out += "*" + std::to_string(n) + " {\n";
            out.append(std::size_t(depth + 1), '\t');
            out += "a: ";
            for (std::size_t k = 0; k < n; ++k)
            {
                if (k != 0)
                    out += ",";
                if (v.type == 'd')
                    AppendNumber(out, v.reals[k]);
                else
                    out += std::to_string(v.integers[k]);
            }
            out += "\n";
            out.append(std::size_t(depth), '\t');
            out += "}";
        }
        }
    }
    // A leaf gets no braces at all. A record with children opens its block on the same line as its
    // values.
    if (!record.children.empty())
    {
        out += " {\n";
        for (const Record& child : record.children)
            WriteAscii(child, depth + 1, out);
        out.append(std::size_t(depth), '\t');
        out += "}";
    }
    out += "\n";
}

inline std::string Ascii(const std::vector<Record>& top)
{
    std::string out = "; FBX 7.4.0 project file\n";
    for (const Record& record : top)
        WriteAscii(record, 0, out);
    return out;
}

// ---- binary (7.4: 32-bit record offsets) ----

template <class T>
void Put(std::vector<std::uint8_t>& out, T v)
{
    // Copies the value's bytes in the host's order, which is the format's little-endian order on a
    // little-endian machine. Callers spell out T, because its size alone decides how many bytes
    // are written.
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Overwrites four bytes that must already be in the buffer; it never grows it. It takes an offset
// and not a pointer because appending may move the vector's storage between reserving a field and
// patching it.
inline void PutAt(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    std::memcpy(out.data() + at, &v, sizeof v);
}

inline void WriteBinary(const Record& record, std::vector<std::uint8_t>& out)
{
    // Offsets in the format count from the start of the file, so out must already hold everything
    // that precedes this record, the file header included.
    const std::size_t start = out.size();
    Put<std::uint32_t>(out, 0); // end offset, patched below
    // Counts values, not elements: an array of any length counts as one.
    Put<std::uint32_t>(out, std::uint32_t(record.values.size()));
    Put<std::uint32_t>(out, 0); // value list length, patched below
    // The name's length is a single byte, so a name may have at most 255 characters.
    out.push_back(std::uint8_t(record.name.size()));
    out.insert(out.end(), record.name.begin(), record.name.end());
    const std::size_t valuesStart = out.size();
    for (const Value& v : record.values)
    {
        out.push_back(std::uint8_t(v.type));
        switch (v.type)
        {
        case 'I': Put<std::int32_t>(out, std::int32_t(v.integer)); break;
        case 'L': Put<std::int64_t>(out, v.integer); break;
        case 'D': Put<double>(out, v.real); break;
        case 'S':
            Put<std::uint32_t>(out, std::uint32_t(v.text.size()));
            out.insert(out.end(), v.text.begin(), v.text.end());
            break;
        case 'R':
            // The length counts bytes, one for each element of integers.
            Put<std::uint32_t>(out, std::uint32_t(v.integers.size()));
            for (std::int64_t byte : v.integers)
                out.push_back(std::uint8_t(byte));
            break;
        default:
        {
            const std::size_t n = v.type == 'd' ? v.reals.size() : v.integers.size();
            // Only i arrays have 4-byte elements; l and d take 8. Three doubles therefore give the
            // array header 3, 0, 24.
            const std::size_t width = v.type == 'i' ? 4 : 8;
            Put<std::uint32_t>(out, std::uint32_t(n));
            Put<std::uint32_t>(out, 0); // not compressed
            Put<std::uint32_t>(out, std::uint32_t(n * width));
            for (std::size_t k = 0; k < n; ++k)
            {
                if (v.type == 'd')
                    Put<double>(out, v.reals[k]);
                else if (v.type == 'i')
                    Put<std::int32_t>(out, std::int32_t(v.integers[k]));
                else
                    Put<std::int64_t>(out, v.integers[k]);
            }
        }
        }
    }
    // The length field is the third 32-bit header field, 8 bytes in. It has to be measured before
    // any child is written, since it covers the values alone.
    PutAt(out, start + 8, std::uint32_t(out.size() - valuesStart));
    // A leaf ends right after its values. The 13 closing zeros match an empty header: three 32-bit
    // fields and a name length of 0.
    if (!record.children.empty())
    {
        for (const Record& child : record.children)
            WriteBinary(child, out);
        out.insert(out.end(), 13, 0); // the empty record that closes a list of children
    }
    // Done last so that the end offset takes in the children and their closing record, which lets
    // a reader jump straight to the next sibling.
    PutAt(out, start, std::uint32_t(out.size()));
}

inline std::vector<std::uint8_t> Binary(const std::vector<Record>& top)
{
    static const char kMagic[] = "Kaydara FBX Binary  ";
    // The array's size includes the terminator: 20 characters plus the 0 make 21 bytes. With the
    // two bytes and the 32-bit version that follow, the first record starts at offset 27.
    std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic); // with its terminating 0
    out.push_back(0x1A);
    out.push_back(0x00);
    Put<std::uint32_t>(out, 7400);
    for (const Record& record : top)
        WriteBinary(record, out);
    // Closes the top-level list just as a nested list of children is closed.
    out.insert(out.end(), 13, 0);
    // A footer of zeros: the reader looks for nothing after the last record.
    out.insert(out.end(), 160, 0);
    return out;
}

// ---- scenes ----

// Ticks of the FBX time unit per second.
constexpr std::int64_t kTicksPerSecond = 46186158000;
// Time mode 6: 30 frames a second.
constexpr int kTimeMode30 = 6;
// The division is exact, 1539538600, so whole frames land on whole ticks with no drift. The 64-bit
// type matters: two frames already exceed the range of a 32-bit int.
constexpr std::int64_t kTicksPerFrame = kTicksPerSecond / 30;

struct Vec3
{
    double x, y, z;
};

struct Mesh
{
    std::string name;
    // The parent model's name; empty for the root.
    std::string parent;
    // A model without geometry (a group) when empty.
    std::vector<Vec3> points;
    // Polygons as lists of point indices.
    std::vector<std::vector<int>> polygons;
    // One (u, v) per polygon corner, in corner order; none when empty.
    std::vector<std::pair<double, double>> uvs;
    // The texture file the mesh's material names; none when empty.
    std::string texture;
    // Bytes embedded in the file for that texture; none when empty.
    std::vector<std::uint8_t> embedded;
};

struct Bone
{
    std::string name;
    // Rest position (translation of the bone's node), and its translation along x per frame.
    Vec3 rest{0, 0, 0};
    double xPerFrame = 0;
    // (point index, weight) of the mesh given by skinOf.
    std::vector<std::pair<int, double>> weights;
};

struct Scene
{
    // A parent must come before its children, because Build looks up its name among the models
    // already created. A name not found yet puts the model under the root.
    std::vector<Mesh> meshes;
    // Bones skinning the first mesh, animated over frames [0, animationFrames].
    std::vector<Bone> bones;
    int animationFrames = 0;
    // The time span in frames at 30 frames a second; none when start == stop == -1.
    int spanStart = -1;
    int spanStop = -1;
};

inline std::vector<double> Identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// The translation sits in elements 12 to 14 of the flat array, as for row vectors, whereas Matrix4
// of the plug-in keeps it in the last column.
inline std::vector<double> Translation(const Vec3& t)
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x, t.y, t.z, 1};
}

// Turns the scene into four top-level records: header, settings, objects and connections. Objects
// are stored flat, each with a unique id, and the hierarchy exists only in the connections, which
// name a child id and then its parent id.
inline std::vector<Record> Build(const Scene& scene)
{
    std::vector<Record> top;
    top.push_back(
        R("FBXHeaderExtension", {}, {R("FBXHeaderVersion", {Value::I(1003)}), R("FBXVersion", {Value::I(7400)})}));
    Record settings = R("Properties70");
    settings.Add(P("TimeMode", "enum", {Value::I(kTimeMode30)}));
    // spanStart alone decides whether a span is written; spanStop then goes out as given. Frames
    // 10 to 20 become ticks 15395386000 to 30790772000.
    if (scene.spanStart >= 0)
    {
        settings.Add(P("TimeSpanStart", "KTime", {Value::L(scene.spanStart * kTicksPerFrame)}));
        settings.Add(P("TimeSpanStop", "KTime", {Value::L(scene.spanStop * kTicksPerFrame)}));
    }
    top.push_back(R("GlobalSettings", {}, {R("Version", {Value::I(1000)}), settings}));

    // Both records fill up side by side while the scene is walked and are copied into top only at
    // the end, so anything added to them after that would be lost.
    Record objects = R("Objects");
    Record connections = R("Connections");
    // Links object to object. A parent id of 0 means the scene's root.
    auto connect = [&](std::int64_t child, std::int64_t parent) {
        connections.Add(R("C", {Value::S("OO"), Value::L(child), Value::L(parent)}));
    };
    // Links an object to one named property of its parent, as a texture to a material's colour or
    // a curve to a channel.
    auto connectProperty = [&](std::int64_t child, std::int64_t parent, const char* property) {
        connections.Add(R("C", {Value::S("OP"), Value::L(child), Value::L(parent), Value::S(property)}));
    };
    // Ids start well above 0 and only go up, which leaves 0 free to mean the root in connections
    // and "none yet" in firstGeometry.
    std::int64_t nextId = 1000;
    std::vector<std::pair<std::string, std::int64_t>> modelIds;
    // The first model with the name wins when names repeat.
    auto idOf = [&](const std::string& name) -> std::int64_t {
        for (const auto& m : modelIds)
            if (m.first == name)
                return m.second;
        return 0;
    };
    // Creates a model object, links it to its parent and registers its name for later lookups. It
    // returns the id so that geometry or clusters can be attached.
    auto model = [&](const std::string& name, const char* kind, const std::string& parent, const Vec3& at) {
        const std::int64_t id = nextId++;
        Record props = R("Properties70");
        props.Add(P("Lcl Translation", "Lcl Translation", {Value::D(at.x), Value::D(at.y), Value::D(at.z)}));
        objects.Add(R("Model", {Value::L(id), Value::S("Model::" + name), Value::S(kind)},
                      {R("Version", {Value::I(232)}), props}));
        connect(id, parent.empty() ? 0 : idOf(parent));
        modelIds.emplace_back(name, id);
        return id;
    };

    std::int64_t firstGeometry = 0;
    for (const Mesh& mesh : scene.meshes)
    {
        if (mesh.points.empty())
        {
            model(mesh.name, "Null", mesh.parent, {0, 0, 0});
            continue;
        }
        const std::int64_t modelId = model(mesh.name, "Mesh", mesh.parent, {0, 0, 0});
        const std::int64_t geometryId = nextId++;
        // Groups never get here, so the skin goes to the first mesh that has points, even when
        // groups precede it in the list.
        if (firstGeometry == 0)
            firstGeometry = geometryId;
        std::vector<double> points;
        for (const Vec3& p : mesh.points)
            points.insert(points.end(), {p.x, p.y, p.z});
        std::vector<std::int64_t> indices;
        for (const auto& polygon : mesh.polygons)
        {
            // The last corner is stored as -index - 1, which marks where the polygon ends: the
            // quad 0, 1, 2, 3 becomes 0, 1, 2, -4. Subtracting one keeps index 0 recognisable as a
            // last corner, as -1.
            for (std::size_t k = 0; k < polygon.size(); ++k)
                indices.push_back(k + 1 == polygon.size() ? -polygon[k] - 1 : polygon[k]);
        }
        Record geometry = R("Geometry", {Value::L(geometryId), Value::S("Geometry::" + mesh.name), Value::S("Mesh")},
                            {R("Vertices", {Value::Reals(points)}), R("PolygonVertexIndex", {Value::Ints(indices)}),
                             R("GeometryVersion", {Value::I(124)})});
        Record layer = R("Layer", {Value::I(0)}, {R("Version", {Value::I(100)})});
        if (!mesh.uvs.empty())
        {
            std::vector<double> uv;
            std::vector<std::int64_t> uvIndex;
            // Each corner gets its own UV entry, so the index list simply counts up. Two triangles
            // give 6 pairs, 12 doubles in uv and the indices 0 to 5.
            for (std::size_t k = 0; k < mesh.uvs.size(); ++k)
            {
                uv.insert(uv.end(), {mesh.uvs[k].first, mesh.uvs[k].second});
                uvIndex.push_back(std::int64_t(k));
            }
            geometry.Add(R("LayerElementUV", {Value::I(0)},
                           {R("Version", {Value::I(101)}), R("Name", {Value::S("map1")}),
                            R("MappingInformationType", {Value::S("ByPolygonVertex")}),
                            R("ReferenceInformationType", {Value::S("IndexToDirect")}), R("UV", {Value::Reals(uv)}),
                            R("UVIndex", {Value::Ints(uvIndex)})}));
            layer.Add(R("LayerElement", {}, {R("Type", {Value::S("LayerElementUV")}), R("TypedIndex", {Value::I(0)})}));
        }
        // One material covers the whole mesh: AllSame with the single index 0 picks the first
        // material connected to the model.
        if (!mesh.texture.empty())
        {
            geometry.Add(
                R("LayerElementMaterial", {Value::I(0)},
                  {R("Version", {Value::I(101)}), R("MappingInformationType", {Value::S("AllSame")}),
                   R("ReferenceInformationType", {Value::S("IndexToDirect")}), R("Materials", {Value::Ints({0})})}));
            layer.Add(
                R("LayerElement", {}, {R("Type", {Value::S("LayerElementMaterial")}), R("TypedIndex", {Value::I(0)})}));
        }
        // The layer refers to the elements added above by type and index. It is copied here, and
        // the geometry on the next line, so both must be complete by now.
        geometry.Add(layer);
        objects.Add(geometry);
        connect(geometryId, modelId);

        if (!mesh.texture.empty())
        {
            const std::int64_t materialId = nextId++;
            const std::int64_t textureId = nextId++;
            objects.Add(R("Material", {Value::L(materialId), Value::S("Material::" + mesh.name + "Mat"), Value::S("")},
                          {R("Version", {Value::I(102)}), R("ShadingModel", {Value::S("lambert")})}));
            Record texture =
                R("Texture", {Value::L(textureId), Value::S("Texture::" + mesh.name + "Tex"), Value::S("")},
                  {R("Type", {Value::S("TextureVideoClip")}), R("FileName", {Value::S(mesh.texture)}),
                   R("RelativeFilename", {Value::S(mesh.texture)})});
            objects.Add(texture);
            // The material hangs from the model, not from the geometry; the texture then hangs
            // from the material and any embedded clip from the texture.
            connect(materialId, modelId);
            connectProperty(textureId, materialId, "DiffuseColor");
            if (!mesh.embedded.empty())
            {
                const std::int64_t videoId = nextId++;
                // The embedded bytes: raw in binary, base64 in ASCII.
                Value content;
                content.type = 'R';
                content.integers.assign(mesh.embedded.begin(), mesh.embedded.end());
                objects.Add(R("Video", {Value::L(videoId), Value::S("Video::" + mesh.name + "Clip"), Value::S("Clip")},
                              {R("Type", {Value::S("Clip")}), R("FileName", {Value::S(mesh.texture)}),
                               R("RelativeFilename", {Value::S(mesh.texture)}), R("Content", {content})}));
                connect(videoId, textureId);
            }
        }
    }

    // Without a geometry to deform, the bones are left out entirely, nodes and animation included.
    // With one, the animation stack and layer are written even if no bone moves.
    if (!scene.bones.empty() && firstGeometry != 0)
    {
        const std::int64_t skinId = nextId++;
        objects.Add(R("Deformer", {Value::L(skinId), Value::S("Deformer::Skin"), Value::S("Skin")},
                      {R("Version", {Value::I(101)})}));
        connect(skinId, firstGeometry);
        const std::int64_t stackId = nextId++;
        const std::int64_t layerId = nextId++;
        Record stackProps = R("Properties70");
        stackProps.Add(P("LocalStart", "KTime", {Value::L(0)}));
        stackProps.Add(P("LocalStop", "KTime", {Value::L(scene.animationFrames * kTicksPerFrame)}));
        objects.Add(R("AnimationStack", {Value::L(stackId), Value::S("AnimStack::Take"), Value::S("")}, {stackProps}));
        Record layerProps = R("Properties70");
        layerProps.Add(P("Weight", "Number", {Value::D(100)}));
        objects.Add(R("AnimationLayer", {Value::L(layerId), Value::S("AnimLayer::Base"), Value::S("")}, {layerProps}));
        connect(layerId, stackId);
        for (const Bone& bone : scene.bones)
        {
            // Bones are created directly under the root, so a bone's local rest translation is
            // also its global one. That is why TransformLink below can be built from rest alone.
            const std::int64_t boneId = model(bone.name, "LimbNode", "", bone.rest);
            const std::int64_t clusterId = nextId++;
            std::vector<std::int64_t> indexes;
            std::vector<double> weights;
            // Splits the pairs into two parallel arrays, where entry k of each describes the same
            // influence.
            for (const auto& w : bone.weights)
            {
                indexes.push_back(w.first);
                weights.push_back(w.second);
            }
            objects.Add(R("Deformer", {Value::L(clusterId), Value::S("SubDeformer::" + bone.name), Value::S("Cluster")},
                          {R("Version", {Value::I(100)}), R("Indexes", {Value::Ints(indexes)}),
                           R("Weights", {Value::Reals(weights)}), R("Transform", {Value::Reals(Identity())}),
                           R("TransformLink", {Value::Reals(Translation(bone.rest))})}));
            connect(clusterId, skinId);
            connect(boneId, clusterId);
            // A bone that doesn't move, or a scene with no frames, gets no curve. Its node and
            // cluster are already written, so it still skins the mesh from its rest position.
            if (bone.xPerFrame == 0 || scene.animationFrames <= 0)
                continue;
            // A translation curve node whose x curve runs linearly from the rest position.
            const std::int64_t curveNodeId = nextId++;
            const std::int64_t curveX = nextId++;
            Record curveProps = R("Properties70");
            // The node holds a default for each axis, but only X gets a curve; Y and Z stay at the
            // rest position.
            curveProps.Add(P("d|X", "Number", {Value::D(bone.rest.x)}));
            curveProps.Add(P("d|Y", "Number", {Value::D(bone.rest.y)}));
            curveProps.Add(P("d|Z", "Number", {Value::D(bone.rest.z)}));
            objects.Add(R("AnimationCurveNode", {Value::L(curveNodeId), Value::S("AnimCurveNode::T"), Value::S("")},
                          {curveProps}));
            // Two keys are enough for a straight line. With rest.x 1, 0.5 per frame and 10 frames,
            // the keys are 1 at tick 0 and 6 at tick 15395386000, so frame 5 lies at 3.5.
            const double endX = bone.rest.x + bone.xPerFrame * scene.animationFrames;
            objects.Add(R("AnimationCurve", {Value::L(curveX), Value::S("AnimCurve::"), Value::S("")},
                          {R("Default", {Value::D(bone.rest.x)}), R("KeyVer", {Value::I(4009)}),
                           R("KeyTime", {Value::Longs({0, scene.animationFrames * kTicksPerFrame})}),
                           R("KeyValueFloat", {Value::Reals({bone.rest.x, endX})})}));
            // The curve node needs both links: to the layer, which makes it part of the take, and
            // to the bone's translation, which it drives. The curve itself then feeds the node's X
            // channel.
            connect(curveNodeId, layerId);
            connectProperty(curveNodeId, boneId, "Lcl Translation");
            connectProperty(curveX, curveNodeId, "d|X");
        }
    }
    top.push_back(objects);
    top.push_back(connections);
    return top;
}

// Shares Build with BinaryScene, so for one scene both encodings carry the same records and ids
// and differ only in how values are written.
inline std::string AsciiScene(const Scene& scene)
{
    return Ascii(Build(scene));
}

inline std::vector<std::uint8_t> BinaryScene(const Scene& scene)
{
    return Binary(Build(scene));
}

} // namespace FbxFixture
