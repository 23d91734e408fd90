// The shapes by their create names.
#include <cstring>

#include "TxShapes.h"
#include "TxTracks.h"

// Turns a create name into a newly allocated shape, which the caller receives as a raw pointer.
// The names are compared exactly, including case, and must equal the text that SetFactoryNames
// stores in the shape. A name outside the table goes on to TxCreateTrackObject, whose result is
// returned as it is.
CTxWorldObject* TxCreateShape(const char* createName)
{
    if (createName == nullptr)
        return nullptr;
    struct Kind
    {
        const char* name;
        CTxWorldObject* (*make)();
    };
    // Lambdas without captures convert to plain function pointers, so the table needs no setup
    // code.
    static const Kind kKinds[] = {
        {"CreateTxPlane", [] { return static_cast<CTxWorldObject*>(new CTxPlane()); }},
        {"CreateTxBox", [] { return static_cast<CTxWorldObject*>(new CTxBox()); }},
        {"CreateTxChamferBox", [] { return static_cast<CTxWorldObject*>(new CTxChamferBox()); }},
        {"CreateTxIncline", [] { return static_cast<CTxWorldObject*>(new CTxIncline()); }},
        {"CreateTxCylinder", [] { return static_cast<CTxWorldObject*>(new CTxCylinder()); }},
        {"CreateTxEllipse", [] { return static_cast<CTxWorldObject*>(new CTxEllipse()); }},
        {"CreateTxSphere", [] { return static_cast<CTxWorldObject*>(new CTxSphere()); }},
        {"CreateTxWedge", [] { return static_cast<CTxWorldObject*>(new CTxWedge()); }},
    };
    for (const Kind& kind : kKinds)
        if (std::strcmp(kind.name, createName) == 0)
            return kind.make();
    // The marble-track pieces, pipes and stairs.
    return TxCreateTrackObject(createName);
}
