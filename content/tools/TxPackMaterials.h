// The materials of the standard content pack: their names, the pictures they are made from (type
// MATERIAL of the stdpack table), their categories and their GUIDs. A material's GUID is derived
// from its name alone (a name-based GUID, SHA-1, RFC 4122 version 5, over the fixed namespace
// kPackGuidNamespace), so a level that refers to a material by GUID finds it after any rebuild.
// txsoundgen publishes the table in TxContentNames.h, from which the pack is assembled.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace txpack
{

struct PackMaterial
{
    const char* name;
    unsigned picture;     // MATERIAL id in the stdpack table
    const char* category; // material category in the pack
};

// The namespace of the pack's name-based GUIDs; never to change, or saved levels lose their
// materials.
inline constexpr const char* kPackGuidNamespace = "1a0bbabd-f1ce-4e92-bb33-12108aa51a29";

// The five skies in the editor's order of choices (1 to 5), the two stills of the demo ending,
// then the surfaces.
const std::vector<PackMaterial>& PackMaterials();

// The 16 bytes of the name-based GUID of the name, in the order of its text form (RFC 4122).
std::array<std::uint8_t, 16> NameGuid(const std::string& name);
// The text form, lower case: "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx".
std::string GuidText(const std::array<std::uint8_t, 16>& guid);

// The section of TxContentNames.h that lists the materials, their categories and GUIDs.
std::string PackMaterialsHeader();

} // namespace txpack
