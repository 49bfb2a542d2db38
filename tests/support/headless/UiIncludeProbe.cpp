// Compiled the way the floors below the look are: a UI module's header must stop the compile.
#include <juce_gui_basics/juce_gui_basics.h>
