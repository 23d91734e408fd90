// The three records the game engine hands to game modules: to Init (and to the game core's start-up
// entry), to Activate and to Action. The engine builds them on the stack (the frame record lives in
// the engine) and they live only for the call they are passed to; they hold no references to what
// they point to.
#pragma once

#include <cstdint>

#include "zelObject.h"

class CZelGameEngine;
class CZelGameModule;
class CZelVariant;

class ZEL_API CZelGameInitParam : public CZelObject
{
public:
    CZelGameInitParam(CZelGameEngine* engine, CZelVariant* data) : m_pGameEngine(engine), m_pData(data) {}

    CZelGameEngine* GetGameEngine() const { return m_pGameEngine; }
    CZelVariant* GetData() const { return m_pData; }

private:
    CZelGameEngine* m_pGameEngine;
    CZelVariant* m_pData;
};

class ZEL_API CZelGameActivateParam : public CZelObject
{
public:
    CZelGameActivateParam(CZelGameEngine* engine, CZelVariant* data, CZelGameModule* previous)
        : m_pGameEngine(engine), m_pPreviousModule(previous), m_pData(data)
    {
    }

    CZelGameEngine* GetGameEngine() const { return m_pGameEngine; }
    // The module that was active when the switch began; null on the first switch.
    CZelGameModule* GetPreviousModule() const { return m_pPreviousModule; }
    // The engine's copy of the data given to the retire; valid only during Activate and the OnSize
    // that follows it. Null when there is none.
    CZelVariant* GetData() const { return m_pData; }

private:
    CZelGameEngine* m_pGameEngine;
    CZelGameModule* m_pPreviousModule;
    CZelVariant* m_pData;
};

class ZEL_API CZelGameFrameParam : public CZelObject
{
public:
    CZelGameFrameParam() = default;

    // Milliseconds since zelInit, as read by the last idle step.
    std::int64_t GetTotalTime() const { return m_nTotalTime; }
    // Milliseconds since the idle step before it.
    std::int64_t GetFrameTime() const { return m_nFrameTime; }
    void SetTotalTime(const std::int64_t& t) { m_nTotalTime = t; }
    void SetFrameTime(const std::int64_t& t) { m_nFrameTime = t; }

private:
    std::int64_t m_nTotalTime = 0;
    std::int64_t m_nFrameTime = 0;
};
