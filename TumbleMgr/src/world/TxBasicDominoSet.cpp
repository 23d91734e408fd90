// The level container's answers to its world objects: simulation state and time from its
// physics module, and the objects' bodies.
#include "TxBasicDominoSet.h"

#include <initializer_list>

#include "TxPhysicsModule.h"
#include "TxWorldObjectIterator.h"

CTxBasicDominoSet::CTxBasicDominoSet() : m_pSimulator(GetPhysicsModule())
{
    m_szAuthor[0] = '\0';
    m_szComments[0] = '\0';
    // Properties of a placed object that a level does not have.
    for (const char* absent : {"AllowReflections", "CaptureShadowGroups", "CastShadowGroups", "Elasticity", "Instance",
                               "KineticFriction", "Mass", "StaticFriction", "ViewOnly"})
        DeleteProperty(absent);
}

CTxBasicDominoSet::~CTxBasicDominoSet()
{
    Unload();
}

// Without a physics module the level reports a stopped simulation and an elapsed time of 0, so
// callers need no check of their own.
int CTxBasicDominoSet::IsSimulationRunning() const
{
    return m_pSimulator != nullptr ? m_pSimulator->IsRunning() : 0;
}

float CTxBasicDominoSet::GetElapsedTime() const
{
    return m_pSimulator != nullptr ? m_pSimulator->GetElapsedTime() : 0.0f;
}

// Ties the new body to its object before handing it out. Returns null when there is no physics
// module or when the module makes no body, so callers must check the result.
CTxPBody* CTxBasicDominoSet::CreateSimulatorBody(CTxWorldObject* object)
{
    if (m_pSimulator == nullptr)
        return nullptr;
    CTxPBody* body = m_pSimulator->CreateSimulatorBody();
    if (body != nullptr)
        body->SetWorldObject(object);
    return body;
}

void CTxBasicDominoSet::DestroySimulatorBody(CTxPBody* body)
{
    if (m_pSimulator != nullptr && body != nullptr)
        m_pSimulator->DestroySimulatorBody(body);
}

// Starts a walk. The iterator is cleared first, so one that served an earlier walk can be used
// again without its old sources. GetNextObject then continues with the same iterator, which must
// be kept between the calls.
CTxWorldObject* CTxBasicDominoSet::GetFirstObject(std::uint32_t hintMask, CTxWorldObjectIterator& iterator)
{
    iterator.Clear();
    AddObjectSources(hintMask, iterator);
    return iterator.GetFirstWorldObject();
}

// The bits are tested independently, so a mask with both hints adds both the dominoes and the
// world objects.
void CTxBasicDominoSet::AddObjectSources(std::uint32_t hintMask, CTxWorldObjectIterator& iterator)
{
    if ((hintMask & TX_HINT_DOMINO) != 0)
        iterator.AddArray(&m_Dominoes);
    if ((hintMask & TX_HINT_WORLD_OBJECT) != 0)
        iterator.AddLinkedList(m_pWorldObjects);
    AddKindCollections(hintMask, iterator);
}

CTxWorldObject* CTxBasicDominoSet::GetNextObject(CTxWorldObjectIterator& iterator)
{
    return iterator.GetNextWorldObject();
}
