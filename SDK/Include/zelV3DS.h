// The 3DS model reader: fills an existing model from a stream in the 3DS binary chunk format.
//
// Triangle meshes become one subdivision per object with one partition per material; the first
// texture map of each material is loaded as an engine material; lights and cameras are added to
// the model; the key-frame section places, instances and animates the objects. 3DS data is
// Z-up: lights, cameras and every object with a key-frame node are turned into the engine's Y-up
// axes, (x, y, z) to (x, z, -y).
//
// The reader survives any bytes: a chunk shorter than its header, or a data chunk running past
// the end of the stream, ends the walk; a chunk whose counts or fields run past its own end is
// skipped; faces naming missing vertices are dropped. Whatever was read before stays.
//
// Map file names are taken by their base name only (the part after the last '/' or '\'; "." and
// ".." are refused) and looked for in the folder of the stream's file, then in the material
// folders given to the reader, through the resolver of stored paths; a name found in neither is
// asked of the engine's registered materials.
#pragma once

#include "zelArray.h"
#include "zelObjectLoader.h"
#include "zelString.h"
#include "zelTypes.h"

class ZEL_API CZel3DS : public CZelObjectLoader
{
public:
    // The angle of the turn from 3DS axes to the engine's, about the x axis; slightly below a
    // right angle, as the engine has always used it.
    static constexpr float kAxisAngle = 1.570795f;

    CZel3DS();
    // Frees the material folders.
    ~CZel3DS() override;

    CZel3DS(const CZel3DS&) = delete;
    CZel3DS& operator=(const CZel3DS&) = delete;

    // Copies each folder name (an owned copy per entry, in order).
    void AddMaterialPaths(const T_ZELArray<CZelString*>& paths);
    ZELDWORD GetMaterialPathCount() const { return m_aMaterialPaths.GetSize(); }

    // Reads the stream from its position into the target model (a CZelVModel of the engine, a
    // CZelVideoEngine). The length is ignored: the stream's own size bounds the read. Never
    // throws: a failed read ends the walk and the model keeps what was read.
    void Load(CZelEngine* engine, CZelStream* stream, ZELDWORD length, CZelObject* target) override;
    // 3DS files are not written.
    void Save(CZelEngine* engine, CZelStream* stream, CZelObject* object) override;

    // The turn from 3DS axes to the engine's: the rotation about (1, 0, 0) by kAxisAngle.
    static void GetAxisConversion(float out[16]);

private:
    T_ZELArray<CZelString*> m_aMaterialPaths;
};
