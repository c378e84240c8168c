#pragma once

#include <functional>

namespace vexa
{
// Runs a closing step when its scope ends, also when an exception leaves the scope.
class CallOnExit
{
public:
    explicit CallOnExit (std::function<void()> callable) : on_exit (std::move (callable)) {}

    ~CallOnExit()
    {
        if (on_exit)
            on_exit();
    }

    CallOnExit (const CallOnExit&) = delete;
    CallOnExit& operator= (const CallOnExit&) = delete;

private:
    std::function<void()> on_exit;
};
}
