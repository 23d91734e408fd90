// The machine: a small level of its own with a model name, the template it was made from, the
// names of the template's objects its own objects correspond to and the matrix kept while the
// editor plays.
#include "TxMachine.h"

#include <cstring>
#include <vector>

#include "TxChunkSet.h"
#include "TxLevelFile.h"
#include "TxMatrix.h"
#include "TxPhysicsModule.h"
#include "TxStream.h"
#include "TxVariant.h"
#include "TxVideoModule.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "zelVModel.h"

namespace
{

// Every kind a machine holds, dominoes included.
constexpr std::uint32_t kAllKinds = 0xFFFFFFFFu;
// Every bit but the lowest. Transform walks with this mask because TransformDominoes moves the
// dominoes afterwards, and one found by both walks would be moved twice.
constexpr std::uint32_t kAllButDominoes = 0xFFFFFFFEu;

void SetScriptText(CTxWorldObject* object, const char* name, const char* text)
{
    CTxVariant value(text);
    value.SetFlags(1);
    object->SetProperty(name, value);
}

// Works on a copy, so the flag set here never shows in the caller's const value.
void SetScriptValue(CTxWorldObject* object, const char* name, const CTxVariant& source)
{
    CTxVariant value(source);
    value.SetFlags(1);
    object->SetProperty(name, value);
}

} // namespace

// ResetVariables ends in SetMachineTemplate, which compares m_pTemplate and may release it, so
// that member must already hold a valid value before this body runs.
CTxMachine::CTxMachine()
{
    SetHint(TX_HINT_MACHINE);
    MatIdentity(m_SavedMatrix);
    ResetVariables();
}

// Null arguments leave their property unset. A name that is too long is shortened here, whereas
// Init refuses it.
CTxMachine::CTxMachine(const char* name, const char* scriptFileName, const char* constructorName,
                       const CTxVariant* constructorParam, const char* destructorName,
                       const CTxVariant* destructorParam)
    : CTxMachine()
{
    if (name != nullptr)
    {
        // strncpy writes no terminator when the name fills the whole length, so the last byte is
        // set by hand.
        char cut[TX_MACHINE_MODEL_NAME_MAX + 1];
        std::strncpy(cut, name, TX_MACHINE_MODEL_NAME_MAX);
        cut[TX_MACHINE_MODEL_NAME_MAX] = '\0';
        CTxObject::SetName(cut);
    }
    if (scriptFileName != nullptr)
        SetScriptText(this, "ScriptFileName", scriptFileName);
    if (constructorName != nullptr)
        SetScriptText(this, "ScriptConstructorName", constructorName);
    if (constructorParam != nullptr)
        SetScriptValue(this, "ScriptConstructorParam", *constructorParam);
    if (destructorName != nullptr)
        SetScriptText(this, "ScriptDestructorName", destructorName);
    if (destructorParam != nullptr)
        SetScriptValue(this, "ScriptDestructorParam", *destructorParam);
}

CTxMachine::~CTxMachine()
{
    // Gives back the reference that SetMachineTemplate took.
    SetMachineTemplate(nullptr);
}

// Clears the properties named here, the model name, the name translations, the position and the
// template reference. The model and m_SavedMatrix are not touched by these lines.
void CTxMachine::ResetVariables()
{
    DeleteProperty("Perfect Spotlight");
    DeleteProperty("Mass");
    m_szModelName[0] = '\0';
    m_Translations.clear();
    Editor_SetWorldPosition(0.0f, 0.0f, 0.0f);
    SetMachineTemplate(nullptr);
}

int CTxMachine::Init(const char* name, CZelVModel* model)
{
    // Checked before anything is changed, so a refused name leaves the machine as it was. A name
    // of exactly TX_MACHINE_MODEL_NAME_MAX characters is accepted.
    if (name == nullptr || std::strlen(name) > TX_MACHINE_MODEL_NAME_MAX)
        return -1;
    SetName(name);
    SetModel(model, 0);
    return 0;
}

// Takes over the other machine's names, model, visibility, editor module, bounds and properties.
// It sets neither the template nor the name translations and copies no contained objects. Both
// machines then refer to one model, passed with 0 where a template that owns its model passes 1.
int CTxMachine::Init(CTxMachine& other)
{
    SetName(other.GetName());
    SetModelName(other.GetModelName());
    SetModel(other.GetModel(), 0);
    SetVisible(other.GetVisible(), 0);
    SetEditorModule(other.GetEditorModule());
    VTriple minimum{};
    VTriple maximum{};
    other.GetBounds(minimum, maximum);
    SetBounds(minimum, maximum);
    CopyPropertyList(&other);
    return 0;
}

void CTxMachine::SetMachineTemplate(CTxMachineTemplate* machineTemplate)
{
    if (machineTemplate == m_pTemplate)
        return;
    // The new reference is taken before the old one is dropped, and m_pTemplate already points to
    // the new template when Release runs. Whatever that release destroys, the member never refers
    // to it.
    if (machineTemplate != nullptr)
        machineTemplate->AddRef();
    CTxMachineTemplate* old = m_pTemplate;
    m_pTemplate = machineTemplate;
    if (old != nullptr)
        old->Release();
}

// Returns -1 and keeps the old name when the new one is null or longer than
// TX_MACHINE_MODEL_NAME_MAX; nothing is cut.
int CTxMachine::SetModelName(const char* name)
{
    if (name == nullptr || std::strlen(name) > TX_MACHINE_MODEL_NAME_MAX)
        return -1;
    std::memcpy(m_szModelName, name, std::strlen(name) + 1);
    return 0;
}

// A machine counts as selected only when every object in it is: with two of three selected the
// result is 0. The count is there for the empty machine, which would otherwise pass the loop and
// report itself selected.
int CTxMachine::IsSelected() const
{
    // The walking methods are not const, so the cast is needed although nothing is changed here.
    auto* self = const_cast<CTxMachine*>(this);
    CTxWorldObjectIterator iterator;
    int count = 0;
    for (CTxWorldObject* object = self->GetFirstObject(kAllKinds, iterator); object != nullptr;
         object = self->GetNextObject(iterator))
    {
        if (!object->IsSelected())
            return 0;
        ++count;
    }
    return count != 0 ? 1 : 0;
}

void CTxMachine::Editor_OnPlayBegin()
{
    MatCopy(m_SavedMatrix, GetMatrix());
}

// Puts back the matrix that Editor_OnPlayBegin kept. Without a preceding begin this is the
// identity set by the constructor.
void CTxMachine::Editor_OnPlayEnd()
{
    CTxWorldObject::SetMatrix(m_SavedMatrix, 0);
}

// Applies t in world space, after the machine's own matrix: a machine at (5,0,0) given a half turn
// about z ends at (-5,0,0). TransformLocal is the variant that turns it in place.
void CTxMachine::Transform(const float t[16], int updatePhysics)
{
    if (t == nullptr)
        return;
    float product[16];
    MatMultiply(GetMatrix(), t, product);
    CTxWorldObject::SetMatrix(product, 0);
    // Collected first: a transform may move an object within the lists.
    std::vector<CTxWorldObject*> objects;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(kAllButDominoes, iterator); object != nullptr;
         object = GetNextObject(iterator))
        objects.push_back(object);
    // Contained objects other than dominoes carry the geometry when there are any, and each moves
    // itself. Only without them is the machine's own model transformed directly.
    if (!objects.empty())
    {
        for (CTxWorldObject* object : objects)
            object->Transform(t, updatePhysics);
    }
    else if (GetModel() != nullptr && GetVideoModule() != nullptr)
    {
        // The video call gets a matrix of its own, so the caller's t stays unchanged whatever the
        // call does with it.
        float copy[16];
        MatCopy(copy, t);
        GetVideoModule()->gfxTransformModel(GetModel(), nullptr, copy, 1);
        if (updatePhysics != 0)
            BuildUICollisionInfo();
    }
    // Runs in every case, so a machine holding nothing but dominoes is moved as well. The bounds
    // follow in a separate walk, once everything stands in its new place.
    TransformDominoes(t, updatePhysics);
    for (CTxWorldObject* object = GetFirstObject(kAllKinds, iterator); object != nullptr;
         object = GetNextObject(iterator))
        object->CalculateBounds();
}

// Walks the list while transforming, unlike Transform, which collects its objects first. It
// therefore relies on a domino's Transform not moving it within the lists.
void CTxMachine::TransformDominoes(const float t[16], int updatePhysics)
{
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* domino = GetFirstObject(TX_HINT_DOMINO, iterator); domino != nullptr;
         domino = GetNextObject(iterator))
        domino->Transform(t, updatePhysics);
}

// Turns or scales the machine about its own position. The translation is taken out before the
// multiplication and written back after it, so a machine at (5,0,0) given a half turn about z
// stays at (5,0,0).
void CTxMachine::TransformLocal(const float t[16], int updatePhysics)
{
    if (t == nullptr)
        return;
    float matrix[16];
    MatCopy(matrix, GetMatrix());
    const float translation[3] = {matrix[12], matrix[13], matrix[14]};
    matrix[12] = matrix[13] = matrix[14] = 0.0f;
    float product[16];
    MatMultiply(matrix, t, product);
    product[12] = translation[0];
    product[13] = translation[1];
    product[14] = translation[2];
    CTxWorldObject::SetMatrix(product, 0);
    // Reads the pivot from the matrix just set. Its translation is the same as before the turn, so
    // the dominoes turn about the point the machine turned about.
    TransformDominoesLocal(t, updatePhysics);
    if (updatePhysics != 0)
        BuildUICollisionInfo();
    CalculateBounds();
}

// Builds one world transform from three steps: move the machine's position to the origin, apply t,
// move back. With the machine at (5,0,0) and a half turn about z, a domino at (6,0,0) goes to
// (1,0,0), then (-1,0,0), then (4,0,0).
void CTxMachine::TransformDominoesLocal(const float t[16], int updatePhysics)
{
    if (t == nullptr)
        return;
    const float* m = GetMatrix();
    float toOrigin[16];
    float back[16];
    MatIdentity(toOrigin);
    MatIdentity(back);
    for (int i = 0; i < 3; ++i)
    {
        toOrigin[12 + i] = -m[12 + i];
        back[12 + i] = m[12 + i];
    }
    float turned[16];
    float local[16];
    MatMultiply(toOrigin, t, turned);
    MatMultiply(turned, back, local);
    TransformDominoes(local, updatePhysics);
}

// Offers the record to the level container reader first and to the world object only if that left
// it unprocessed. The caller must clear the processed flag beforehand, or a flag left from an
// earlier record would end this too soon.
ZELDWORD CTxMachine::ReadChunkData(CTxStream* stream)
{
    if (stream == nullptr)
        return 0;
    // Worked out before any reader moves the stream, since it depends on the current position.
    const std::uint64_t end = std::uint64_t(stream->GetTotalBytesProcessed()) + stream->GetInputChunkDataSize();
    TxReadLevelContainerRecord(this, stream, static_cast<ZELDWORD>(end));
    if (stream->GetProcessedChunkFlag() != 0)
        return 0;
    return CTxWorldObject::ReadChunkData(stream);
}

void CTxMachine::OnSimulationBegin()
{
    // Only the translation is used; the machine's rotation and scale stay out of the body's
    // matrix.
    const float* m = GetMatrix();
    float at[16];
    MatIdentity(at);
    at[12] = m[12];
    at[13] = m[13];
    at[14] = m[14];
    float inverse[16];
    MatInvert(at, inverse);
    if (CTxPBody* body = GetPhysicsBody())
        body->SetMatrix(at);
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* domino = GetFirstObject(TX_HINT_DOMINO, iterator); domino != nullptr;
         domino = GetNextObject(iterator))
        if (CTxPBody* body = domino->GetPhysicsBody())
        {
            // The two transforms cancel each other: for a machine at (5,0,0) the body is set to
            // (5,0,0) and its geometry to (-5,0,0). All domino bodies thus share the machine's
            // position as their origin. Changing one call without the other would shift the
            // geometry.
            body->SetBodyTransform(at);
            body->SetGeometryTransform(inverse);
        }
    // This override replaces both base handlers, so each is called by name, the domino set first,
    // as in OnSimulationEnd.
    CTxBasicDominoSet::OnSimulationBegin();
    CTxWorldObject::OnSimulationBegin();
}

void CTxMachine::OnSimulationEnd()
{
    CTxBasicDominoSet::OnSimulationEnd();
    CTxWorldObject::OnSimulationEnd();
}

// Appends the machine's records straight to chunkSet: matrix, set and template names,
// translations, properties, model, objects and finally group membership.
void CTxMachine::SaveToMemory(CTxChunkSet* chunkSet)
{
    if (chunkSet == nullptr)
        return;
    chunkSet->Append(64, TX_CHUNK_PLACED_MACHINE_MATRIX, "", TXVAR_EMPTY, GetMatrix());
    // The set and template records are written even without a template, then with empty names.
    CTxMachineTemplateSet* set = m_pTemplate != nullptr ? m_pTemplate->GetMachineTemplateSet() : nullptr;
    chunkSet->Append(0, TX_CHUNK_PLACED_MACHINE_SET, set != nullptr ? set->GetName() : "", TXVAR_EMPTY, nullptr);
    chunkSet->Append(0, TX_CHUNK_PLACED_MACHINE_TEMPLATE, m_pTemplate != nullptr ? m_pTemplate->GetName() : "",
                     TXVAR_EMPTY, nullptr);
    for (const auto& entry : m_Translations)
        chunkSet->Append(static_cast<ZELDWORD>(entry.second.GetLength()), TX_CHUNK_PLACED_MACHINE_TRANSLATION,
                         entry.first.GetString(), TXVAR_STRING, entry.second.GetString());
    SavePropertiesToMemory(chunkSet);
    if (GetModel() != nullptr && GetVideoModule() != nullptr)
    {
        // The first call has no buffer and only asks for the size; the second fills a buffer of
        // that size.
        std::uint32_t size = 0;
        GetVideoModule()->gfxSaveModel(TXMODEL_ZEL, GetModel(), nullptr, &size, 1, 0, nullptr);
        std::vector<unsigned char> bytes(size);
        if (size != 0)
            GetVideoModule()->gfxSaveModel(TXMODEL_ZEL, GetModel(), bytes.data(), &size, 0, 0, nullptr);
        CTxChunkSet model(m_szModelName, TX_CHUNK_PLACED_MACHINE_MODEL);
        // The second call may change size. Were it to report 120 for a buffer of 100 bytes,
        // nothing would be appended, since the append would read past the buffer. The model record
        // itself is still written, without data.
        if (size != 0 && size <= bytes.size())
            model.AppendDirect(size, bytes.data());
        chunkSet->Append(&model);
    }
    CTxWorldObjectIterator sockets;
    for (CTxWorldObject* socket = GetFirstObject(0x1000000u, sockets); socket != nullptr;
         socket = GetNextObject(sockets))
        socket->Save(chunkSet);
    for (CTxWorldObject* object = GetFirstWorldObject(); object != nullptr;
         object = static_cast<CTxWorldObject*>(object->GetNext()))
        object->Save(chunkSet);
    CTxWorldObjectIterator dominoes;
    for (CTxWorldObject* domino = GetFirstObject(TX_HINT_DOMINO, dominoes); domino != nullptr;
         domino = GetNextObject(dominoes))
        domino->Save(chunkSet);
    SaveGroupMembershipInfoToMemory(chunkSet);
}

// Fills the map from this machine's object names to the template's once; later calls return at
// once while it has entries. Objects are matched by position in the lists, not by name, so it must
// run while both lists still correspond.
void CTxMachine::EnsureModelSubdivisionNameTranslations()
{
    if (!m_Translations.empty() || GetModel() == nullptr || m_pTemplate == nullptr)
        return;
    std::vector<CTxWorldObject*> mine;
    std::vector<CTxWorldObject*> theirs;
    for (CTxWorldObject* object = GetFirstWorldObject(); object != nullptr;
         object = static_cast<CTxWorldObject*>(object->GetNext()))
        mine.push_back(object);
    for (CTxWorldObject* object = m_pTemplate->GetFirstWorldObject(); object != nullptr;
         object = static_cast<CTxWorldObject*>(object->GetNext()))
        theirs.push_back(object);
    // The pairing runs in opposite directions: A, B, C against X, Y, Z gives A to Z, B to Y and C
    // to X. With unequal lists only the first n of each take part: A, B against X, Y, Z gives A to
    // Y and B to X, and Z stays unpaired.
    const std::size_t n = mine.size() < theirs.size() ? mine.size() : theirs.size();
    for (std::size_t i = 0; i < n; ++i)
        m_Translations[CZelString(mine[i]->GetName())] = CZelString(theirs[n - 1 - i]->GetName());
}

// Only looks up; EnsureModelSubdivisionNameTranslations must have filled the map. The result
// points into the map's entry, so it becomes invalid when ResetVariables clears the map. An
// unknown name gives null.
const char* CTxMachine::GetMachineTemplateSubdivisionName(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    auto found = m_Translations.find(CZelString(name));
    return found != m_Translations.end() ? found->second.GetString() : nullptr;
}
