// What the interface shows for files and objects: the preview picture stored in a level or
// saved-game file, and the title and text of the tool tip for the object, group or toy-box node
// under the cursor. Each text is a new string.
#pragma once

#include "TxVideoModule.h"
#include "zelString.h"

class CTxObject;
class CTxStream;
class CTxWorldObject;
class CTxWorldObjectGroup;

// The preview-picture marker of a level's header, and the material record that follows it.
constexpr ZELDWORD TX_CHUNK_PREVIEW_MARKER = 0x8000011Du;
constexpr ZELDWORD TX_CHUNK_PREVIEW_MATERIAL = 0xC0000120u;

// The preview material of the level or saved-game file at path (a new video material), or null: a
// missing file, no marker, or a marker not followed by a material record.
TX_API void* LoadFileThumbnail(const char* path);
// The same over a stream positioned at its first record: the walk enters container records
// (type 7) and skips the data of the others. Records that reach past the stream's end end it.
TX_API void* LoadStreamThumbnail(CTxStream* stream);

// The display name, else "Domino" for a domino, else the object's name.
TX_API CZelString GetObjectTipTitle(CTxWorldObject* object);
// The group's display name ("DisplayName"), else its name.
TX_API CZelString GetGroupTipTitle(CTxWorldObjectGroup* group);
// The summary, else the domino's hint, else "There is nothing special about this object."
TX_API CZelString GetObjectTipText(CTxWorldObject* object);
// The group's summary ("SummaryInfo"), else "There is nothing special about this object."
TX_API CZelString GetGroupTipText(CTxWorldObjectGroup* group);
// The toy-box node's summary ("SummaryInfo"), else "There is nothing special about this object."
TX_API CZelString GetToyBoxNodeTipText(CTxObject* node);
