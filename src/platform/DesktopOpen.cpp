#include "platform/DesktopOpen.h"

namespace DesktopOpen
{
namespace
{
bool startDetached (const juce::String& argument)
{
    // A link beginning with "-" would read as an option of xdg-open.
    if (argument.isEmpty() || argument.startsWithChar ('-'))
        return false;
    juce::ChildProcess process;
    return process.start (juce::StringArray{"xdg-open", argument}, 0);
}
} // namespace

bool openLink (const juce::String& link)
{
    return startDetached (link);
}

bool reveal (const juce::File& item)
{
    const auto folder = item.isDirectory() ? item : item.getParentDirectory();
    return startDetached (folder.getFullPathName());
}
} // namespace DesktopOpen
