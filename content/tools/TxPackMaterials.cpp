/*
 * Holds the table of pack materials and turns it into C++ source text. NameGuid hashes a
 * material's name into 16 bytes, GuidText spells them out, and PackMaterialsHeader writes one row
 * per material with both forms. The output depends on nothing but the table and the fixed
 * namespace, so the same table gives the same text.
 */
#include "TxPackMaterials.h"

#include <cstdio>

#include <openssl/sha.h>

namespace txpack
{

// The order here is the order of the generated array. Each name is also the input of its GUID, so
// changing even its case gives the material another GUID.
const std::vector<PackMaterial>& PackMaterials()
{
    static const std::vector<PackMaterial> materials = {
        {"CLOUDY_N.JPG", 1, "Skies"},     {"MOON.JPG", 2, "Skies"},          {"OVERCAST.JPG", 3, "Skies"},
        {"morning", 4, "Skies"},          {"urban_sky", 5, "Skies"},         {"demostill1", 11, "Stills"},
        {"demostill2", 12, "Stills"},     {"wood_table", 21, "Surfaces"},    {"wood_plank", 22, "Surfaces"},
        {"wood_floor", 23, "Surfaces"},   {"felt_green", 24, "Surfaces"},    {"metal_brushed", 25, "Surfaces"},
        {"metal_copper", 26, "Surfaces"}, {"stone_tile", 27, "Surfaces"},    {"brick", 28, "Surfaces"},
        {"cork", 29, "Surfaces"},         {"paper", 30, "Surfaces"},         {"rubber_red", 31, "Surfaces"},
        {"glass_mirror", 32, "Surfaces"}, {"plastic_white", 33, "Surfaces"}, {"rope_hemp", 34, "Surfaces"},
        {"carpet_blue", 35, "Surfaces"},  {"marble_white", 36, "Surfaces"},
    };
    return materials;
}

namespace
{

// Reads two hex digits a byte, high half first, and skips dashes: "1a" puts 0x10 in the byte, then
// adds 10 to make 0x1A. Nothing checks the digits, so the text must hold only hex digits and
// dashes; a short one leaves the remaining bytes zero.
std::array<std::uint8_t, 16> ParseGuid(const char* text)
{
    std::array<std::uint8_t, 16> out{};
    std::size_t n = 0;
    for (const char* p = text; *p != '\0' && n < 32; ++p)
    {
        if (*p == '-')
            continue;
        // Setting bit 0x20 makes a letter lower case, so 'F' and 'f' both give 15.
        const int digit = *p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10;
        out[n / 2] = std::uint8_t(out[n / 2] | (digit << ((n % 2) != 0 ? 0 : 4)));
        ++n;
    }
    return out;
}

} // namespace

std::array<std::uint8_t, 16> NameGuid(const std::string& name)
{
    const std::array<std::uint8_t, 16> space = ParseGuid(kPackGuidNamespace);
    // The namespace goes in as its 16 raw bytes, not as text, with the name's bytes directly after
    // it.
    std::string input(space.begin(), space.end());
    input += name;
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
    std::array<std::uint8_t, 16> guid{};
    // SHA-1 gives 20 bytes; the last 4 are dropped.
    for (std::size_t i = 0; i < guid.size(); ++i)
        guid[i] = digest[i];
    // Only the high half changes: 0xA7 becomes 0x57, so the third group of the text form starts
    // with 5.
    guid[6] = std::uint8_t((guid[6] & 0x0F) | 0x50); // version 5
    // Only the top two bits change: 0xE9 becomes 0xA9, so the fourth group starts with 8, 9, a or
    // b.
    guid[8] = std::uint8_t((guid[8] & 0x3F) | 0x80); // RFC 4122 variant
    return guid;
}

std::string GuidText(const std::array<std::uint8_t, 16>& guid)
{
    std::string text;
    char two[3];
    for (std::size_t i = 0; i < guid.size(); ++i)
    {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36
        // characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        std::snprintf(two, sizeof two, "%02x", guid[i]);
        text += two;
    }
    return text;
}

// The text opens and closes its own namespace but has no include guard, as it is a section of a
// larger header.
std::string PackMaterialsHeader()
{
    std::string text =
        "\n// The materials of the standard content pack (Data/std.ats) in the pack's order: the five skies\n"
        "// in the order of the editor's sky choices 1 to 5, the two stills of the demo ending, then the\n"
        "// surfaces. Each is made from the stdpack table's MATERIAL picture of the given number. A\n"
        "// material's GUID is derived from its name (SHA-1 name-based, RFC 4122 version 5, namespace\n"
        "// kPackGuidNamespace); the fields are those of the engine's GUID (first word, two half words,\n"
        "// eight bytes), so the GUID's text form is the same.\n"
        "namespace TxContentNames\n{\n\n"
        "struct PackGuid\n{\n"
        "    unsigned int data1;\n"
        "    unsigned short data2;\n"
        "    unsigned short data3;\n"
        "    unsigned char data4[8];\n};\n\n"
        "struct PackMaterialName\n{\n"
        "    const char* name;\n"
        "    int picture;           // MATERIAL id in the stdpack table\n"
        "    const char* category;  // material category in the pack\n"
        "    PackGuid guid;\n"
        "    const char* guidText;  // lower case, with dashes\n};\n\n";
    text += std::string("inline constexpr const char* kPackGuidNamespace = \"") + kPackGuidNamespace + "\";\n";
    text += "inline constexpr int kPackMaterialCount = " + std::to_string(PackMaterials().size()) + ";\n";
    text += "inline constexpr PackMaterialName kPackMaterials[kPackMaterialCount] = {\n";
    // A row with the longest name of the table (13 characters) and a two-digit picture takes 160
    // characters. snprintf would cut a row that outgrew the buffer, so much longer names need a
    // larger one.
    char line[256];
    for (const PackMaterial& material : PackMaterials())
    {
        const std::array<std::uint8_t, 16> g = NameGuid(material.name);
        // The bytes go out in text order, highest first: a GUID starting 1a0bbabd gets 0x1a0bbabdu
        // as its first word.
        std::snprintf(line, sizeof line,
                      "    {\"%s\", %u, \"%s\", {0x%02x%02x%02x%02xu, 0x%02x%02x, 0x%02x%02x, {0x%02x, 0x%02x, 0x%02x, "
                      "0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x}}, \"%s\"},\n",
                      material.name, material.picture, material.category, g[0], g[1], g[2], g[3], g[4], g[5], g[6],
                      g[7], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15], GuidText(g).c_str());
        text += line;
    }
    text += "};\n\n";
    text += "// The material categories in the order the pack lists them.\n";
    // The categories and their count are written out here, not gathered from the table, so a new
    // category must be added in both places.
    text += "inline constexpr int kPackMaterialCategoryCount = 3;\n";
    text +=
        "inline constexpr const char* kPackMaterialCategories[kPackMaterialCategoryCount] = {\"Skies\", \"Stills\", "
        "\"Surfaces\"};\n\n";
    text += "// The editor's sky choices 1 to 5 and the demo ending's stills.\n";
    // These names repeat the table's first five entries, and the stills below the next two; a
    // renamed sky or still must be changed here as well.
    text += "inline constexpr const char* kSkyMaterials[5] = {\"CLOUDY_N.JPG\", \"MOON.JPG\", \"OVERCAST.JPG\", "
            "\"morning\", \"urban_sky\"};\n";
    text += "inline constexpr const char* kDemoStills[2] = {\"demostill1\", \"demostill2\"};\n\n";
    text += "} // namespace TxContentNames\n";
    return text;
}

} // namespace txpack
