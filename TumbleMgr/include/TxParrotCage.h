// The parrots' scenery: a cage and its door, each shown with its piece ("Cage", "CageDoor") of
// the core's shared cage model, and a perch whose mesh (a base plate, a pole and two bars) is
// built from "UpperWidth", "LowerWidth" and "Height". All three are made by the script factory and
// keep the world object's record and hint; parrots fly to seats on a perch by its name.
#pragma once

#include "TxWorldObject.h"

class TX_API CTxParrotCage : public CTxWorldObject
{
public:
    CTxParrotCage();
    CTxParrotCage(const CTxParrotCage& other);
    ~CTxParrotCage() override;
    // Copies the cage piece of the shared model into the object's model under its name, then
    // places it; nothing while loading or without a model.
    virtual void RebuildMesh(const float m[16]);

protected:
    CTxParrotCage(const char* kind, const char* piece);

private:
    const char* m_pPiece;
};

class TX_API CTxParrotCageDoor : public CTxParrotCage
{
public:
    CTxParrotCageDoor();
    CTxParrotCageDoor(const CTxParrotCageDoor& other);
};

class TX_API CTxParrotPerch : public CTxWorldObject
{
public:
    CTxParrotPerch();
    CTxParrotPerch(const CTxParrotPerch& other);
    ~CTxParrotPerch() override;

    // The float properties (0 when missing). The width setters give their display names.
    virtual float GetUpperWidth();
    virtual void SetUpperWidth(float width);
    virtual float GetLowerWidth();
    virtual void SetLowerWidth(float width);
    virtual float GetHeight();
    virtual void SetHeight(float height);
    // Base 8 x 8 x 1, pole of radius 1 up to y = H, bars of radius 0.6 along x at heights H - 30
    // (length "LowerWidth") and H - 10 (length "UpperWidth"); nothing while loading, without a
    // model, or while a size is not above 0.
    virtual void RebuildMesh(const float m[16]);

    using CTxWorldObject::SetProperty;
    // A change of one of the three sizes rebuilds the mesh at the current matrix.
    void SetProperty(const char* name, const CTxVariant& value) override;
};

// The script factory's makers for the three kinds.
TX_API CTxWorldObject* TxCreateParrotCage();
TX_API CTxWorldObject* TxCreateParrotCageDoor();
TX_API CTxWorldObject* TxCreateParrotPerch();
