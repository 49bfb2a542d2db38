#pragma once

#include <string>

namespace tonvik::test
{
// Drags a list of URIs (lines of "file://" addresses) onto an X window and drops it at the
// root position given, as a file manager does: an X client of its own speaks the XDND protocol
// from another thread while the caller keeps its message loop running. Returns once the target
// finished the drop or after the timeout; true when it finished.
class XdndSource
{
public:
    XdndSource (unsigned long targetWindow, int rootX, int rootY, std::string uriList);
    ~XdndSource();
    bool finished() const;

private:
    struct State;
    State* state;
};
} // namespace tonvik::test
