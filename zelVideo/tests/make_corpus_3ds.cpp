// Writes the seed inputs of the 3DS and 3DF reader fuzz targets into corpus/3ds_reader and
// corpus/3df_reader. Not part of the build; run it from this folder after changing a seed:
//   g++ -std=c++20 -o /tmp/make_corpus_3ds make_corpus_3ds.cpp && /tmp/make_corpus_3ds
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "writer_3ds.h"

using namespace writer3ds;

namespace
{

// Builds small 3DS and 3DF inputs in memory and stores each one as a seed file for a fuzzer. The
// 3DS seeds start from one well-formed scene, then break one kind of thing at a time: chunk
// lengths, element counts, indices, string endings and node parents. The 3DF seeds are a text
// header with or without filler pixels. The content is fixed, so a rerun overwrites the same names
// with the same bytes. Output streams create no directories, so both corpus folders must already
// exist.
void Write(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text)
{
    Write(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Four corners of the unit square at z = 0, stored as x, y, z triples, so valid face indices are 0
// to 3.
const std::vector<float> kQuad = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};

// The well-formed scene: materials, meshes, a light, a camera and a node hierarchy in one file, so
// that mutations of this seed start from many kinds of chunk at once.
std::vector<std::uint8_t> Full()
{
    Chunk3DS wood = Material("Wood", 200, 120, 40, 25, "C:\\maps\\wood.png");
    wood.Add(Chunk3DS(0xA010).Add(Chunk3DS(0x0010).Vec(0.1f, 0.2f, 0.3f)));
    wood.Add(Chunk3DS(0xA200)
                 .Add(Chunk3DS(0xA351).U16(0))
                 .Add(Chunk3DS(0xA354).F32(2))
                 .Add(Chunk3DS(0xA356).F32(3))
                 .Add(Chunk3DS(0xA358).F32(0.5f))
                 .Add(Chunk3DS(0xA35A).F32(0.25f))
                 .Add(Chunk3DS(0xA35C).F32(45)));
    Chunk3DS light(0x4000);
    light.Str("Lamp").Add(Chunk3DS(0x4600)
                              .Vec(1, 2, 3)
                              .Add(Chunk3DS(0x0011).U8(255).U8(128).U8(0))
                              .Add(Chunk3DS(0x4610).Vec(0, 0, 0).F32(20).F32(40)));
    Chunk3DS camera(0x4000);
    camera.Str("Cam").Add(Chunk3DS(0x4700).Vec(0, -10, 2).Vec(0, 0, 0).F32(0).F32(50));
    Node3DS box;
    box.id = 0;
    box.object = "Box";
    // Three keys at frames 0, 50 and 100 move the box along x; only the first also carries a third
    // value, so keys with and without it both occur.
    box.position = {{0, {0, 0, 0}, 0x1F}, {50, {1, 0, 0}}, {100, {2, 0, 0}}};
    box.rotation = {{0, {0, 0, 0, 1}}, {100, {1.5f, 0, 0, 1}}};
    // A second node for the same object, told apart by its instance name. The parents form a
    // chain: lid (2) hangs from copy (1), which hangs from box (0).
    Node3DS copy;
    copy.id = 1;
    copy.object = "Box";
    copy.instance = "copy";
    copy.parent = 0;
    Node3DS lid;
    lid.id = 2;
    lid.object = "Lid";
    lid.parent = 1;
    lid.pivot[1] = 1;
    // Box has three faces but its groups name only faces 0 and 1, leaving face 2 without a
    // material. Its twelve numbers begin with -1, which mirrors x, while Lid keeps an unmirrored
    // frame.
    return File({Material("Red", 255, 0, 0, -1), wood, Chunk3DS(0x0100).F32(1),
                 Mesh("Box", kQuad, {{0, 1, 2}, {0, 2, 3}, {0, 1, 3}}, {{"Red", {0}}, {"Wood", {1}}},
                      {-1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 0, 0}, {0, 0, 1, 0, 1, 1, 0, 1}),
                 Mesh("Lid", kQuad, {{0, 1, 2}}, {{"Wood", {0}}}, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 5}), light, camera,
                 Chunk3DS(0x7001).U32(1)},
                {box, copy, lid});
}

} // namespace

int main()
{
    const std::string d = "corpus/3ds_reader/";
    Write(d + "full_scene", Full());
    Write(d + "version_4", File({Mesh("Box", kQuad, {{0, 1, 2}})}, {}, 4));

    // Chunk lengths 0, 5, 6 and the largest, on a data chunk and on the main chunk.
    const Chunk3DS box = Mesh("Box", kQuad, {{0, 1, 2}});
    // A 3DS chunk starts with a two-byte id and a four-byte length that counts those six bytes
    // too. So 0 and 5 are shorter than the header itself, 6 means an empty body, and 0xFFFFFFFF
    // wraps a 32-bit offset when added to it.
    for (std::uint32_t length : {0u, 5u, 6u, 0xFFFFFFFFu})
    {
        const std::string n = std::to_string(length);
        // The damaged chunk sits between two intact meshes, so the reader has to decide what to do
        // with the data after it as well.
        Write(d + "leaf_length_" + n, File({box, Chunk3DS(0x4110).U16(1).Vec(1, 2, 3).Length(length), box}));
        Chunk3DS main(0x4D4D);
        main.Add(Version()).Add(Chunk3DS(0x3D3D).Add(box)).Length(length);
        Write(d + "main_length_" + n, main.Bytes());
    }

    // Counts past their chunk.
    Chunk3DS counts(0x4000);
    // The first vertex list is honest: 4 announced, 4 stored. The others overstate: 900 coordinate
    // pairs with one stored, 60000 vertices with one, 3 faces with one, and 400 group entries with
    // one.
    counts.Str("Counts").Add(
        Chunk3DS(0x4100)
            .Add(Chunk3DS(0x4110).U16(4).Vec(0, 0, 0).Vec(1, 0, 0).Vec(0, 1, 0).Vec(0, 0, 1))
            .Add(Chunk3DS(0x4140).U16(900).F32(0).F32(0))
            .Add(Chunk3DS(0x4110).U16(60000).Vec(0, 0, 0))
            .Add(Chunk3DS(0x4120).U16(3).U16(0).U16(1).U16(2).U16(0).Add(Chunk3DS(0x4130).Str("Red").U16(400).U16(0))));
    Node3DS keys;
    keys.object = "Counts";
    Chunk3DS track = Track(0xB020, {{0, {1, 2, 3}}});
    // The count is little-endian, so changing its low byte turns 1 into 255 while the stored key
    // stays as it was.
    track.data[10] = 0xFF; // key count 255 with one key stored
    Chunk3DS nodes(0xB000);
    nodes.Add(Chunk3DS(0xB002)
                  .Add(Chunk3DS(0xB030).U16(0))
                  .Add(Chunk3DS(0xB010).Str("Counts").U16(0).U16(0).U16(0xFFFF))
                  .Add(track));
    Chunk3DS main(0x4D4D);
    main.Add(Version()).Add(Chunk3DS(0x3D3D).Add(Material("Red", 1, 2, 3)).Add(counts)).Add(nodes);
    Write(d + "counts_past_chunk", main.Bytes());

    // Faces naming vertices the object does not have, and material groups naming faces past the
    // face list.
    Write(d + "bad_face_indices",
          File({Material("Red", 255, 0, 0), Mesh("Bad", kQuad, {{0, 1, 9}, {65535, 0, 1}, {0, 2, 3}},
                                                 {{"Red", {0, 1, 2, 7, 65535}}, {"Nobody", {2}}})}));

    // Strings without their zero: an object name running to its chunk's end, a material name,
    // a node name and a map name longer than the reader looks.
    Chunk3DS unnamed(0x4000);
    // The false leaves out the closing zero. This object is the last child of its parent, so a
    // read past its end runs straight into the node chunk that follows.
    unnamed.Str("NoZeroAtAll", false);
    Chunk3DS material(0xAFFF);
    material.Add(Chunk3DS(0xA000).Str("Unended", false))
        .Add(Chunk3DS(0xA200).Add(Chunk3DS(0xA300).Str(std::string(1500, 'm'), false)));
    Chunk3DS stray(0xB000);
    stray.Add(Chunk3DS(0xB002).Add(Chunk3DS(0xB030).U16(0)).Add(Chunk3DS(0xB010).Str("Node", false)));
    Chunk3DS strings(0x4D4D);
    strings.Add(Version()).Add(Chunk3DS(0x3D3D).Add(material).Add(box).Add(unnamed)).Add(stray);
    Write(d + "strings_without_zero", strings.Bytes());

    // Nodes naming each other, and themselves, as parents.
    Node3DS a;
    // A and B name each other as parent, a loop of two; c below names its own id 2, a loop of one.
    // A walk up the parents that waits for a root would not end on either.
    a.id = 0;
    a.object = "A";
    a.parent = 1;
    a.position = {{0, {0, 0, 0}}, {100, {1, 0, 0}}};
    Node3DS b = a;
    b.id = 1;
    b.object = "B";
    b.parent = 0;
    Node3DS c = a;
    c.id = 2;
    c.object = "A";
    c.instance = "again";
    c.parent = 2;
    c.position = {{0, {0, 0, 0}}};
    Write(d + "parent_loop", File({Mesh("A", kQuad, {{0, 1, 2}}), Mesh("B", kQuad, {{1, 2, 3}})}, {a, b, c}));

    const std::string t = "corpus/3df_reader/";
    // Only 48 filler bytes, far fewer than the 131072 that a 256 by 256 image at two bytes per
    // pixel takes.
    std::string pixels(48, '\x5a');
    WriteText(t + "square", "3df v1.1\nrgb565\nlod range: 1 256\naspect ratio: 1 1\n" + pixels);
    WriteText(t + "wide_crlf", "3df v1.1\r\nrgb565\r\nlod range: 8 256\r\naspect ratio: 8 1\r\n" + pixels);
    // Zero, negative and the lowest 32-bit value, numbers that break a division, a shift or a
    // negation if they are used unchecked.
    WriteText(t + "bad_values", "3df v1.1\nrgb565\nlod range: 0 -2147483648\naspect ratio: -1 0\n");
    WriteText(t + "other_format", "3df v1.1\nargb8888\nlod range: 1 256\naspect ratio: 1 1\n");
    // 99999999999 does not fit in 32 bits, so this one exercises the number parsing itself.
    WriteText(t + "huge_numbers", "3df v1.1\nrgb565\nlod range: 99999999999 1\naspect ratio: 1 99999999999\n");
    std::printf("corpus written\n");
    return 0;
}
