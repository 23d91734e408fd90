// The level container's answers to its world objects: simulation state and time from its
// physics module, and the objects' bodies.
#include "TxBasicDominoSet.h"

#include "TxPhysicsModule.h"
#include "TxWorldObjectIterator.h"

CTxBasicDominoSet::CTxBasicDominoSet() : m_pSimulator(GetPhysicsModule()) {}

CTxBasicDominoSet::~CTxBasicDominoSet() = default;

int CTxBasicDominoSet::IsSimulationRunning() const
{
    return m_pSimulator != nullptr ? m_pSimulator->IsRunning() : 0;
}

float CTxBasicDominoSet::GetElapsedTime() const
{
    return m_pSimulator != nullptr ? m_pSimulator->GetElapsedTime() : 0.0f;
}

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

CTxWorldObject* CTxBasicDominoSet::GetFirstObject(std::uint32_t, CTxWorldObjectIterator& iterator)
{
    iterator.Clear();
    return iterator.GetFirstWorldObject();
}

CTxWorldObject* CTxBasicDominoSet::GetNextObject(CTxWorldObjectIterator& iterator)
{
    return iterator.GetNextWorldObject();
}
