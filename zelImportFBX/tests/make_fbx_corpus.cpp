// Writes the fuzz corpus of the FBX import into the folder given: small scenes in ASCII and
// binary form (meshes, a texture, a skin with a take), and altered copies of them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fbx_fixture_writer.h"

using namespace FbxFixture;

namespace
{

void Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

Scene Skinned()
{
    Scene scene;
    Mesh mesh;
    mesh.name = "Body";
    mesh.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
    mesh.polygons = {{0, 1, 2, 3}, {1, 4, 2}};
    mesh.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}};
    mesh.texture = "C:\\Art\\Wood.jpg";
    mesh.embedded = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    scene.meshes = {mesh};
    scene.bones = {{"A", {0, 0, 0}, 0.1, {{0, 1.0}, {1, 0.25}}}, {"B", {1, 0, 0}, -0.05, {{1, 0.25}, {4, 1}}}};
    scene.animationFrames = 3;
    return scene;
}

Scene Nested()
{
    Scene scene;
    Mesh group;
    group.name = "Group";
    Mesh inner;
    inner.name = "Inner";
    inner.parent = "Group";
    inner.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    inner.polygons = {{0, 1, 2}, {0, 2}};
    scene.meshes = {group, inner};
    return scene;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const Scene skinned = Skinned();
    Write(folder / "skinned_ascii.fbx", Bytes(AsciiScene(skinned)));
    Write(folder / "skinned_binary.fbx", BinaryScene(skinned));
    Write(folder / "nested_ascii.fbx", Bytes(AsciiScene(Nested())));
    Write(folder / "nested_binary.fbx", BinaryScene(Nested()));

    // Altered copies: a bone weighing a point past the mesh, a polygon naming a missing point,
    // record offsets and counts turned huge.
    Scene past = skinned;
    past.bones[0].weights.push_back({99, 1});
    past.meshes[0].polygons.push_back({0, 1, 77});
    Write(folder / "indices_past_the_mesh.fbx", BinaryScene(past));
    std::vector<std::uint8_t> huge = BinaryScene(skinned);
    for (std::size_t at = 27; at + 4 < huge.size(); at += 97)
        huge[at + 3] = 0x7F;
    Write(folder / "binary_huge_fields.fbx", huge);
    std::string text = AsciiScene(skinned);
    for (std::size_t at = text.find('*'); at != std::string::npos; at = text.find('*', at + 1))
        text.insert(at + 1, "9999");
    Write(folder / "ascii_array_counts.fbx", Bytes(text));
    return 0;
}
