// The exception that carries a last-error code inside the library. Exported functions catch
// it and turn it into the calling thread's last error.
#pragma once

#include "vrtTypes.h"

class VRT_API CVRTException
{
public:
    explicit CVRTException(int code) : m_code(code) {}
    int GetErrorCode() const { return m_code; }

private:
    int m_code;
};
