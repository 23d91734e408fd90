// The registry's private side: the level list the levels join and leave, the end of the registry
// that TumbleMgr_Destroy runs first, and the links to the file kinds and the level's load.
#pragma once

#include "TxResources.h"
#include "TxTypes.h"

class CDominoSet;
class CTxBasicDominoSet;
class CTxStream;

void TxRegistryAddDominoSet(CDominoSet* set);
void TxRegistryRemoveDominoSet(CDominoSet* set);
// Ends the background load (cancelled, joined), destroys every listed level in list order and
// releases every linked file.
void TxRegistryShutdown();

// Stream kinds as the file-kind detection names them.
constexpr int TX_KIND_UNKNOWN = TX_DOMINOSET_UNKNOWN;
constexpr int TX_KIND_DOMINO_SET = TX_DOMINOSET_LEVEL;
constexpr int TX_KIND_VRML = TX_DOMINOSET_VRML;
constexpr int TX_KIND_3DS = TX_DOMINOSET_3DS;
constexpr int TX_KIND_TEMPLATE_SET = TX_DOMINOSET_MACHINE_TEMPLATE;
constexpr int TX_KIND_TOY_BOX_ITEM = TX_DOMINOSET_TOY_BOX_ITEM;
// The stream's kind by its first record, the stream left where it was.
int TxRegistryStreamKind(CTxStream* stream);
// The level's load of a stream into the set: 0 on success. Without a stream the empty level is
// loaded. Fails (-1) for a stream while the level reader is not part of the core.
int TxRegistryLoadLevel(CTxBasicDominoSet* set, int kind, CTxStream* stream, void* templateSet, ZELDWORD flags);
// The template-set kind of TumbleMgr_Load: a listed set of the first record's name (in any case)
// with two more references and the stream at its end, else a new listed set loaded with the
// flags; null when the load fails (the set is gone then).
class CTxObject;
CTxObject* TxRegistryLoadTemplateSet(CTxStream* stream, ZELDWORD flags);
// For TumbleMgr_DestroyObject: a listed template set gives back the list's reference with its last
// but one, and leaves the list then. Anything else is left alone.
void TxRegistryForgetTemplateSet(CTxObject* object);
// For TumbleMgr_Destroy: the list gives back its reference of every set and is empty afterwards; a
// set nobody else holds is destroyed.
void TxRegistryReleaseTemplateSets();
