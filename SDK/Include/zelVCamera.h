// A camera stored in a model: eye, centre and up vectors, nothing derived from them.
#pragma once

#include "zelMathTypes.h"
#include "zelObject.h"

class ZEL_API CZelVCamera : public CZelObject
{
public:
    CZelVCamera(const VTriple& eye, const VTriple& center, const VTriple& up);
    CZelVCamera(const CZelVCamera& other);
    CZelVCamera& operator=(const CZelVCamera& other);
    ~CZelVCamera() override = default;

    const VTriple& GetEye() const { return m_Eye; }
    const VTriple& GetCenter() const { return m_Center; }
    const VTriple& GetUp() const { return m_Up; }

private:
    VTriple m_Eye;
    VTriple m_Center;
    VTriple m_Up;
};
