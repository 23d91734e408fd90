/*
 * Holds a view as eye, center and up, stored as given, and copies them along with the object's
 * name.
 */
#include "zelVCamera.h"

CZelVCamera::CZelVCamera(const VTriple& eye, const VTriple& center, const VTriple& up)
    : m_Eye(eye), m_Center(center), m_Up(up)
{
}

CZelVCamera::CZelVCamera(const CZelVCamera& other)
    : CZelObject(), m_Eye(other.m_Eye), m_Center(other.m_Center), m_Up(other.m_Up)
{
    // An empty name is passed on as null.
    SetName(other.GetName()[0] != '\0' ? other.GetName() : nullptr);
}

CZelVCamera& CZelVCamera::operator=(const CZelVCamera& other)
{
    if (this != &other)
    {
        SetName(other.GetName()[0] != '\0' ? other.GetName() : nullptr);
        m_Eye = other.m_Eye;
        m_Center = other.m_Center;
        m_Up = other.m_Up;
    }
    return *this;
}
