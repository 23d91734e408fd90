// Writes the fuzz corpus of the thumbnailer's walk (corpus/walk) into the folder named on the
// command line: small levels in every decodable format, image records of every awkward size,
// nesting at and past the depth limit, and image records in odd places. The corpus driver also
// cuts every file at every byte, which covers truncation at each record boundary.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "LevelFixture.h"

using namespace txfixture;

namespace
{

void Save(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes)
{
    std::ofstream out(folder / (name + ".bin"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A preview record followed by a top-level image record whose size field says sizeField.
Bytes SizedImage(ZELDWORD sizeField, const Bytes& picture)
{
    Bytes file = Container(kPreview, "", {});
    const std::size_t at = file.size();
    Append(file, ImageRecord(picture, "P"));
    zelStoreLE32(file.data() + at, sizeField);
    return file;
}

Bytes Nested(int depth, const Bytes& innermost)
{
    Bytes record = innermost;
    for (int i = 0; i < depth; ++i)
        record = Container(0x80000500u, "", {record});
    return record;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    const CxImage picture = Pattern(3, 2);
    const Bytes png = Encode(picture, ZEL_IMAGE_FORMAT_PNG);
    const int formats[] = {ZEL_IMAGE_FORMAT_PNG,  ZEL_IMAGE_FORMAT_JPEG, ZEL_IMAGE_FORMAT_BMP,
                           ZEL_IMAGE_FORMAT_TIFF, ZEL_IMAGE_FORMAT_TGA,  ZEL_IMAGE_FORMAT_PCX};
    for (int format : formats)
        Save(folder, "level_format_" + std::to_string(format), Level(Encode(picture, format), 1, 4));
    Save(folder, "level_no_preview", Level(Bytes(), 2, 4));
    Save(folder, "level_gif", Level(Bytes{'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0, 0, 0, 0}, 1, 4));

    // Image record sizes: 0, 9 (short of a header), 10 (an empty record), exactly the rest of the
    // file, one more, and the largest the field holds.
    const std::size_t whole = SizedImage(0, png).size() - Container(kPreview, "", {}).size();
    const ZELDWORD sizes[] = {0, 9, 10, ZELDWORD(whole), ZELDWORD(whole + 1), 0xFFFFFFFFu};
    for (ZELDWORD size : sizes)
        Save(folder, "image_size_" + std::to_string(size), SizedImage(size, png));
    Save(folder, "image_empty", Container(kLevelRoot, "L", {Container(kPreview, "", {ImageRecord(Bytes())})}));

    // Nesting: the image at the depth limit, and past it.
    for (int depth : {ZEL_CHUNK_MAX_DEPTH - 2, ZEL_CHUNK_MAX_DEPTH + 4})
        Save(folder, "nested_" + std::to_string(depth), Nested(depth, Container(kPreview, "", {ImageRecord(png)})));

    // Image records in odd places.
    Save(folder, "odd_image_first", Container(kLevelRoot, "L", {ImageRecord(png), PreviewRecord(png)}));
    Save(folder, "odd_two_previews", Container(kLevelRoot, "L", {PreviewRecord(Bytes(7, 1)), PreviewRecord(png)}));
    Save(folder, "odd_image_as_container",
         Container(kLevelRoot, "L", {Container(kPreview, "", {}), Container(kEncodedImage, "", {ImageRecord(png)})}));
    Save(folder, "odd_preview_in_image", Container(kLevelRoot, "L", {Record(kPreview, "", 6, png), ImageRecord(png)}));
    Save(folder, "odd_image_in_later_branch",
         Container(kLevelRoot, "L",
                   {Container(kLevelHeader, "", {Container(kPreview, "", {})}), DominoRecord(1, 3),
                    Container(0x80000101u, "", {Material("W", png)})}));
    return 0;
}
