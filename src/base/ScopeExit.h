#pragma once

// Ending that runs whatever happens: on return and while an exception
// passes, in the reverse order of the guards' declarations.

#include <utility>

template <class Action>
class TScopeExit {
public:
    explicit TScopeExit(Action action) : FAction(std::move(action)) {}
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;
    // The action must not throw: it may run while an exception passes.
    ~TScopeExit() { FAction(); }

private:
    Action FAction;
};
