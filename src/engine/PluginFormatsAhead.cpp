/*
 * Builds the LV2 format on a separate thread and hands it over through one shared future, which
 * start fills and addTo empties.
 */
#include "engine/PluginFormatsAhead.h"

#include "core/ThreadContracts.h"

#include <future>

namespace
{
std::future<std::unique_ptr<juce::LV2PluginFormat>>& lv2Ahead()
{
    static std::future<std::unique_ptr<juce::LV2PluginFormat>> format;
    return format;
}
} // namespace

namespace PluginFormatsAhead
{
void start()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (!lv2Ahead().valid())
        lv2Ahead() =
            std::async (std::launch::async, [] { return std::make_unique<juce::LV2PluginFormat>(); });
}

void addTo (juce::AudioPluginFormatManager& manager)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    manager.addFormat (new juce::VST3PluginFormat());
    // Taking the result leaves the future invalid, so a second call constructs its own format
    // here.
    auto lv2 = lv2Ahead().valid() ? lv2Ahead().get() : nullptr;
    manager.addFormat (lv2 != nullptr ? lv2.release() : new juce::LV2PluginFormat());
}
} // namespace PluginFormatsAhead
