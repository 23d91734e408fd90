// The standard content pack, Data/std.ats: the game loads it at start-up and hands it to every
// level load. This first version holds no machine templates; it is one template-set record
//
//   0x80000500 "std" (type 7), its children in this order:
//     0x80000701 material category names, 0x80000702 sound clip category names (type 0, the
//       record's name is the category, no data; no machine template categories)
//     0xC0000120 one material record per pack material (TxContentNames::kPackMaterials), written
//       by the video engine's SaveMaterial: its GUID, category, picture and settings
//     0xC0000300 one sound clip record per clip (TxContentNames::kSoundClips), written by the
//       audio library's CZelASoundClip::Save: its category, clip type and sound file
//
// Materials are created through the engine's GUID-taking path with the GUID derived from their
// name, from the stdpack table's pictures; their texture's modification stamp is fixed at 0 so
// that the same pieces give the same bytes on every build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zelTypes.h"

class CZelASoundClip;
class CZelAudioEngine;
class CZelStream;
class CZelVideoEngine;

namespace txpack
{

constexpr ZELDWORD kTagTemplateSet = 0x80000500u;
constexpr ZELDWORD kTagTemplateCategory = 0x80000700u;
constexpr ZELDWORD kTagMaterialCategory = 0x80000701u;
constexpr ZELDWORD kTagSoundClipCategory = 0x80000702u;
inline constexpr const char* kStdPackName = "std";

using Bytes = std::vector<std::uint8_t>;

// The category of a clip of a loudness group: the group's name with a capital ("music" gives
// "Music").
std::string SoundClipCategory(const char* group);
// Every clip category, in the order of the clips that first use it.
std::vector<std::string> SoundClipCategories();

// The generated sound files, one per entry of TxContentNames::kSoundClips in its order.
struct StdPackPieces
{
    std::vector<Bytes> clips;
};

// Reads every clip file from the sounds folder; false with the reason when one is missing.
bool LoadStdPackPieces(const std::string& soundsFolder, StdPackPieces& pieces, std::string& error);

// Assembles the pack with the engine (the headless driver's); false with the reason when a
// picture, material or clip cannot be had. The engine keeps no material of the pack afterwards.
bool AssembleStdPack(CZelVideoEngine* engine, const StdPackPieces& pieces, Bytes& out, std::string& error);

// Reads the sound clips of a pack as the game's sound clip manager does: record headers one after
// another to the end of the stream; a clip record 0xC0000300 goes to the engine as a chunked clip
// of the length of its data plus its header (the engine's loader reads it to its end); a record
// of nested records is entered; any other record's data is skipped. Appends each clip it loaded;
// false when the engine loaded none for a clip record (the walk stops there) or when the records
// end damaged.
bool ReadPackClips(CZelStream* stream, CZelAudioEngine* engine, std::vector<CZelASoundClip*>& clips);

} // namespace txpack
