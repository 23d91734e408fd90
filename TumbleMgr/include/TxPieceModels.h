// The built-in models of the rope and the marble-track pieces, loaded once from the core's model
// resources (type "MESH") through the video bridge's model loader and kept for the life of the
// process; a load that fails is tried again on the next request. After loading, every render
// state of a model turns white, the far-end vertices of the length pieces are listed (the pieces
// stretch them to their length), and the track pieces' normals are corrected.
//
// Where the bytes come from is a source function: one the host installs (SetPieceModelSource),
// otherwise the core's own resource table (LoadModuleResource), falling back to small stand-in
// models built here in the video engine's own model format (BuildPieceModelStandIn) for an id the
// table lacks. Used from the main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "TxVideoModule.h"

class CZelVModel;

// The MESH resources of the pieces.
constexpr ZELDWORD kTxMeshTrackStraight = 209;
constexpr ZELDWORD kTxMeshTrackStart = 211;
constexpr ZELDWORD kTxMeshTrackCurve = 212;
constexpr ZELDWORD kTxMeshTrackFlat = 213;
constexpr ZELDWORD kTxMeshRope = 214;

// Yields the bytes of the MESH resource of the id: 0 with data and size (valid for the life of the
// process), -1 when there is none.
using TxMeshResourceSource = int (*)(ZELDWORD id, const void** data, ZELDWORD* size);
// Installs the source (null: the core's resource table). Models loaded before stay.
TX_API void SetPieceModelSource(TxMeshResourceSource source);

// The stand-in of the id in the video engine's model format, built through the video module: one
// part with the piece's part name ("FlatTrack", "StartTrack", "CurveTrack", "Uncarved", "Rope").
// The three length pieces are slabs 10 long along +x, 4 wide and 1.4 high (the straight and start
// pieces with their channel), the curve a block 4 on each side about its origin with a quarter
// tube of radius 1.5 through it, the rope a tube of radius 1 along x from 0 to 2. False for
// another id or without a video module.
TX_API bool BuildPieceModelStandIn(CTxVideoModule* video, ZELDWORD id, std::vector<std::uint8_t>& bytes);
// A model read from bytes in the video engine's model format, or null.
TX_API CZelVModel* LoadModelFromBytes(CTxVideoModule* video, const void* data, ZELDWORD size);

// The cached models (null when they cannot be loaded).
TX_API CZelVModel* GetRopeModel();
TX_API CZelVModel* GetMarbleTrackStraightModel();
TX_API CZelVModel* GetMarbleTrackStartModel();
TX_API CZelVModel* GetMarbleTrackCurveModel();
TX_API CZelVModel* GetMarbleTrackFlatModel();
// The same models under the names the marble-track pieces use: the uncarved (flat) piece, the
// straight piece with its channel, the start piece and the curve.
TX_API CZelVModel* TumbleMgr_GetUncarvedTrackModel();
TX_API CZelVModel* TumbleMgr_GetFlatTrackModel();
TX_API CZelVModel* TumbleMgr_GetStartTrackModel();
TX_API CZelVModel* TumbleMgr_GetCurveTrackModel();
// The stretch list of a length piece's model (the indices of the first partition's vertices past
// its far-end threshold, in vertex order); empty for the others and before the model is loaded.
TX_API const std::vector<ZELWORD>& GetPieceModelStretchList(ZELDWORD id);
// Frees the cached models through the video module that loaded them (the video module is being
// replaced or the process ends).
TX_API void ReleasePieceModels();

// Sets the ambient, diffuse and specular colours of every render state of the model to white.
TX_API void SetModelStatesWhite(CZelVModel* model);
