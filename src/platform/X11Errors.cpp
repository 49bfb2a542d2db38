/*
 * Replaces Xlib's process-wide error handler with one that ignores reported errors.
 */
#include "X11Errors.h"

#include <X11/Xlib.h>

namespace
{
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

namespace X11Errors
{
void ignoreAll()
{
    XSetErrorHandler (ignoreError);
}
} // namespace X11Errors
