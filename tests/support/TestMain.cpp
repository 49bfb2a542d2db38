#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <dlfcn.h>

namespace
{
// The X server reports an error when this process asks about a window that another test's
// process has just closed (the focus moves between processes on the shared display). JUCE
// ignores such errors only in a standalone application; in a test process Xlib's default handler
// would end the whole run, so the tests ignore them as the application does.
int ignoreXError (void*, void*)
{
    return 0;
}

void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto* setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            setHandler (ignoreXError);
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ignoreXErrors();
    // Every test has a message manager on its main thread, as the application does.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto result = RUN_ALL_TESTS();
    return result;
}
