// What the toy-box and unlock item records share: their tags and the reading of their fixed-size
// children.
#pragma once

#include "TxTypes.h"

constexpr ZELDWORD TX_CHUNK_TOYBOX_ITEM = 0x80000320u;     // nested, named after the item
constexpr ZELDWORD TX_CHUNK_TOYBOX_QUANTITY = 0x80000321u; // u32
constexpr ZELDWORD TX_CHUNK_TOYBOX_MATRIX = 0x80000322u;   // float: 64 bytes, the placement
constexpr ZELDWORD TX_CHUNK_TOYBOX_IGNORED = 0x80000323u;  // skipped
constexpr ZELDWORD TX_CHUNK_TOYBOX_SUMMARY = 0x80000324u;  // empty, the summary as its name
constexpr ZELDWORD TX_CHUNK_UNLOCK_ITEM = 0x80000900u;     // nested, named after the item
constexpr ZELDWORD TX_CHUNK_UNLOCK_SUMMARY = 0x80000901u;  // empty, the summary as its name
constexpr ZELDWORD TX_CHUNK_UNLOCK_DOMINOES = 0x80000902u; // u32, dominoes required
constexpr ZELDWORD TX_CHUNK_UNLOCK_CHECKSUM = 0x80000903u; // u32
constexpr ZELDWORD TX_CHUNK_UNLOCK_SOURCE = 0x80000904u;   // empty, the source location as its name
constexpr ZELDWORD TX_CHUNK_ITEM_GUID = 0x8000010Bu;       // GUID, 16 bytes
constexpr ZELDWORD TX_CHUNK_ITEM_TEMPLATE = 0x80000501u;   // nested, the machine template's record
