/*
 * Plays the source side of an XDND drag for the tests. The constructor starts a thread that opens
 * its own X connection, announces the drag with enter and position, drops on the target's first
 * status and hands over the URI list when the target asks for the selection. The target's finished
 * message sets the shared flag that the caller polls through finished(). The destructor sets the
 * same flag to stop the thread early.
 */
#include "XdndSource.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tonvik::test
{
struct XdndSource::State
{
    std::atomic<bool> done{false};
    std::thread worker;
};

namespace
{
void run (unsigned long target, int x, int y, const std::string& uris, std::atomic<bool>& done)
{
    Display* display = XOpenDisplay (nullptr);
    // The flag stays false, so finished() does not report a drop that was never made.
    if (display == nullptr)
        return;
    const auto atom = [display] (const char* name) { return XInternAtom (display, name, False); };
    // This window is never mapped. It gives the target an address for its replies and owns the
    // selection.
    const Window source = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
    const Atom enter = atom ("XdndEnter"), position = atom ("XdndPosition"), status = atom ("XdndStatus"),
               drop = atom ("XdndDrop"), finished = atom ("XdndFinished"), selection = atom ("XdndSelection"),
               uriList = atom ("text/uri-list"), copy = atom ("XdndActionCopy");
    // Ownership comes before the first message, because the server passes the target's request for
    // the data to the selection's owner.
    XSetSelectionOwner (display, selection, source, CurrentTime);

    const auto send = [&] (Atom type, long l1, long l2, long l3, long l4)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = (Window)target;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)source;
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent (display, (Window)target, False, NoEventMask, &event);
        XFlush (display);
    };
    // Version 3: the oldest that every target understands.
    send (enter, 3L << 24, (long)uriList, 0, 0);
    // The root position travels in one value with x in the upper 16 bits: 300, 200 becomes 300 *
    // 65536 + 200 = 19661000.
    send (position, 0, ((long)x << 16) | (long)y, CurrentTime, (long)copy);

    // A target may send several status messages; only the first one triggers the drop.
    bool dropped = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (15);
    while (!done && std::chrono::steady_clock::now() < deadline)
    {
        // XNextEvent blocks on an empty queue, so it is called only for events already waiting.
        // Otherwise the loop could miss the deadline or the stop flag.
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == status && !dropped)
            {
                send (drop, 0, CurrentTime, 0, 0);
                dropped = true;
            }
            else if (event.type == ClientMessage && event.xclient.message_type == finished)
                done = true;
            else if (event.type == SelectionRequest)
            {
                const auto& request = event.xselectionrequest;
                // The data must be in the requestor's property before the notify below tells it to
                // read there.
                XChangeProperty (display, request.requestor, request.property, request.target, 8,
                                 PropModeReplace, reinterpret_cast<const unsigned char*> (uris.data()),
                                 (int)uris.size());
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.display = display;
                reply.xselection.requestor = request.requestor;
                reply.xselection.selection = request.selection;
                reply.xselection.target = request.target;
                reply.xselection.property = request.property;
                reply.xselection.time = request.time;
                XSendEvent (display, request.requestor, False, NoEventMask, &reply);
                XFlush (display);
            }
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    XDestroyWindow (display, source);
    XCloseDisplay (display);
}
} // namespace

XdndSource::XdndSource (unsigned long targetWindow, int rootX, int rootY, std::string uriList)
    : state (new State)
{
    // The thread owns the string, so the reference given to run stays valid until the thread ends.
    state->worker = std::thread ([this, targetWindow, rootX, rootY, uris = std::move (uriList)]
                                 { run (targetWindow, rootX, rootY, uris, state->done); });
}

XdndSource::~XdndSource()
{
    // The flag ends the loop without waiting out the 15 seconds. The state is deleted only after
    // the join, as the thread uses the flag until then.
    state->done = true;
    state->worker.join();
    delete state;
}

bool XdndSource::finished() const
{
    return state->done;
}
} // namespace tonvik::test
