// Internal: runs the body of an exported function so that nothing escapes it. A failure
// becomes the calling thread's last error and the function's failure value.
#pragma once

#include <new>

#include "CVRTException.h"
#include "vrtRuntime.h"

template <typename Result, typename Body>
Result vrtGuard(Result failure, Body&& body) noexcept
{
    try
    {
        return body();
    }
    catch (const CVRTException& e)
    {
        vrtSetLastError(e.GetErrorCode());
    }
    catch (const std::bad_alloc&)
    {
        vrtSetLastError(VRT_ERR_OUT_OF_MEMORY);
    }
    catch (...)
    {
        vrtSetLastError(VRT_ERR_BAD_VALUE);
    }
    return failure;
}

template <typename Body>
void vrtGuardVoid(Body&& body) noexcept
{
    vrtGuard(0, [&] {
        body();
        return 0;
    });
}
