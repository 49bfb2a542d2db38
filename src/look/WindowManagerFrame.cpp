#include "look/WindowManagerFrame.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace WindowManagerFrame
{
namespace
{
// One connection for the process, opened on first use; X calls on it stay on the message thread.
Display* connection()
{
    static Display* display = XOpenDisplay (nullptr);
    return display;
}

// The window's native X window, or 0 when it has none or there is no connection.
::Window nativeWindowOf (const juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr || connection() == nullptr)
        return 0;
    return (::Window) (juce::pointer_sized_uint)peer->getNativeHandle();
}

// The 32-bit values of a property of the given type (None: the type named as the property is),
// or nothing when the window lacks it.
std::vector<long> propertyValues (::Window window, const char* name, Atom type)
{
    std::vector<long> values;
    auto* display = connection();
    if (display == nullptr || window == 0)
        return values;
    const auto atom = XInternAtom (display, name, True);
    if (atom == None)
        return values;
    const auto wanted = type == None ? atom : type;
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty (display, window, atom, 0, 64, False, wanted, &actualType, &actualFormat, &count,
                            &remaining, &data) == Success &&
        data != nullptr)
    {
        // Format 32 comes back as an array of long, whatever the width of long.
        if (actualType == wanted && actualFormat == 32)
            values.assign (reinterpret_cast<long*> (data), reinterpret_cast<long*> (data) + count);
        XFree (data);
    }
    return values;
}

std::vector<long> cardinals (::Window window, const char* name)
{
    return propertyValues (window, name, XA_CARDINAL);
}

double displayScale()
{
    const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return primary != nullptr && primary->scale > 0.0 ? primary->scale : 1.0;
}

// The framework answers a configure notice on its window by asking the server where the window is
// and writing the window's size hints again; one sent to the window itself reaches the framework's
// connection like the window manager's own.
void sendConfigureNotice (juce::Component& window)
{
    const auto handle = nativeWindowOf (window);
    if (handle == 0)
        return;
    auto* display = connection();
    XWindowAttributes attributes{};
    if (XGetWindowAttributes (display, handle, &attributes) == 0)
        return;
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = handle;
    event.xconfigure.window = handle;
    event.xconfigure.x = attributes.x;
    event.xconfigure.y = attributes.y;
    event.xconfigure.width = attributes.width;
    event.xconfigure.height = attributes.height;
    event.xconfigure.above = None;
    XSendEvent (display, handle, False, StructureNotifyMask, &event);
    XFlush (display);
}
} // namespace

juce::BorderSize<int> frameOf (const juce::Component& window)
{
    const auto values = cardinals (nativeWindowOf (window), "_NET_FRAME_EXTENTS");
    if (values.size() < 4)
        return {};
    // The property's order is left, right, top, bottom.
    const auto scale = displayScale();
    auto logical = [scale] (long value) { return juce::roundToInt ((double)juce::jmax (0L, value) / scale); };
    return {logical (values[2]), logical (values[0]), logical (values[3]), logical (values[1])};
}

juce::Rectangle<int> workArea()
{
    auto* display = connection();
    if (display == nullptr)
        return {};
    const auto root = DefaultRootWindow (display);
    auto current = cardinals (root, "_NET_CURRENT_DESKTOP");
    const auto desktop = current.empty() ? 0 : (size_t)juce::jmax (0L, current[0]);
    const auto areas = cardinals (root, "_NET_WORKAREA");
    if (areas.size() < (desktop + 1) * 4)
        return {};
    const auto scale = displayScale();
    const auto* area = areas.data() + desktop * 4;
    return juce::Rectangle<double> ((double)area[0], (double)area[1], (double)area[2], (double)area[3])
        .transformedBy (juce::AffineTransform::scale ((float)(1.0 / scale)))
        .toNearestInt();
}

juce::Rectangle<int> userAreaOf (const juce::Displays::Display& display)
{
    const auto cut = display.userArea.getIntersection (workArea());
    return cut.isEmpty() ? display.userArea : cut;
}

bool hasWindowManager()
{
    auto* display = connection();
    return display != nullptr &&
           !propertyValues (DefaultRootWindow (display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

bool isManaged (const juce::Component& window)
{
    // The window manager sets WM_STATE on a window it manages and removes it when it lets go.
    const auto state = propertyValues (nativeWindowOf (window), "WM_STATE", None);
    return !state.empty() && state.front() == NormalState;
}

std::optional<juce::Point<int>> serverPositionOf (const juce::Component& window)
{
    const auto handle = nativeWindowOf (window);
    if (handle == 0)
        return std::nullopt;
    auto* display = connection();
    int x = 0, y = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates (display, handle, DefaultRootWindow (display), 0, 0, &x, &y, &child))
        return std::nullopt;
    const auto scale = displayScale();
    return juce::Point<int> (juce::roundToInt (x / scale), juce::roundToInt (y / scale));
}

void moveClientTo (juce::Component& window, juce::Point<int> topLeft)
{
    window.setTopLeftPosition (topLeft);
    const auto handle = nativeWindowOf (window);
    if (handle == 0)
        return;
    auto* display = connection();
    // The window manager places the frame's corner where asked; the answer comes on JUCE's
    // connection and updates its record.
    const auto frame = frameOf (window);
    const auto scale = displayScale();
    const auto x = juce::roundToInt ((topLeft.x - frame.getLeft()) * scale);
    const auto y = juce::roundToInt ((topLeft.y - frame.getTop()) * scale);
    const auto moveResize = XInternAtom (display, "_NET_MOVERESIZE_WINDOW", True);
    if (frame.getTop() > 0 && moveResize != None)
    {
        // Through the window manager's own message: openbox ignores a plain move request whose
        // corner is the window's present client corner (it takes it for a confused application),
        // and that is exactly the request that puts back a window left one frame off its place.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = handle;
        event.xclient.message_type = moveResize;
        event.xclient.format = 32;
        constexpr long northWestGravity = 1, xGiven = 1L << 8, yGiven = 1L << 9, fromApplication = 1L << 12;
        event.xclient.data.l[0] = northWestGravity | xGiven | yGiven | fromApplication;
        event.xclient.data.l[1] = x;
        event.xclient.data.l[2] = y;
        XSendEvent (display, DefaultRootWindow (display), False,
                    SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    else
        XMoveWindow (display, handle, x, y);
    XFlush (display);
}

void rereadPlace (juce::Component& window)
{
    sendConfigureNotice (window);
}

void renewSizeHints (juce::Component& window)
{
    sendConfigureNotice (window);
}

void placeWithdrawn (juce::Component& window, juce::Point<int> clientTopLeft, juce::BorderSize<int> frame)
{
    // The framework's record can hold the place already while the window stands elsewhere (it does
    // not always hear of the window manager letting go), and then it sends nothing.
    window.setTopLeftPosition (clientTopLeft);
    const auto handle = nativeWindowOf (window);
    if (handle == 0 || window.isVisible())
        return;
    auto* display = connection();
    const auto scale = displayScale();
    XMoveWindow (display, handle, juce::roundToInt ((clientTopLeft.x - frame.getLeft()) * scale),
                 juce::roundToInt ((clientTopLeft.y - frame.getTop()) * scale));
    // Before the framework's own connection maps the window.
    XSync (display, False);
}

void keepPlaceAtNextShow (juce::Component& window)
{
    const auto handle = nativeWindowOf (window);
    if (handle == 0)
        return;
    auto* display = connection();
    auto* hints = XAllocSizeHints();
    if (hints == nullptr)
        return;
    long supplied = 0;
    if (XGetWMNormalHints (display, handle, hints, &supplied) == 0)
        hints->flags = 0;
    // The size limits JUCE set stay; only the position is marked as asked for.
    hints->flags |= USPosition;
    XSetWMNormalHints (display, handle, hints);
    XFree (hints);
    // This is a connection of its own: the hint must have reached the server before JUCE's own
    // connection maps the window, or the window manager may place it without the hint.
    XSync (display, False);
}
} // namespace WindowManagerFrame
