// Per-thread alternate signal stacks, so a crash handler installed with SA_ONSTACK can run on a
// thread whose own stack has overflowed.
#include "zelSignalStack.h"

#include <signal.h>

#include <cstdlib>

namespace
{

// The memory of the calling thread's alternate stack, when this library gave it one; switched
// off and freed as the thread ends.
struct ThreadSignalStack
{
    void* memory = nullptr;

    ~ThreadSignalStack()
    {
        if (memory == nullptr)
            return;
        stack_t off = {};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        std::free(memory);
    }
};

thread_local ThreadSignalStack t_signalStack;

} // namespace

int zelEnsureThreadSignalStack()
{
    stack_t current = {};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0)
        return 1;
    void* memory = std::malloc(ZEL_SIGNAL_STACK_BYTES);
    if (memory == nullptr)
        return 0;
    stack_t stack = {};
    stack.ss_sp = memory;
    stack.ss_size = ZEL_SIGNAL_STACK_BYTES;
    if (sigaltstack(&stack, nullptr) != 0)
    {
        std::free(memory);
        return 0;
    }
    t_signalStack.memory = memory;
    return 1;
}
