/*
 * Hands each decode from a background task to the first caller that asks for it. start files a
 * future per resource name, and decodeResource takes it out, waits for it and puts the result in
 * the image cache. The map of futures is touched only under aheadLock.
 */
#include "look/PicturesAhead.h"

#include "TonvikBinaryData.h"

#include <future>
#include <map>
#include <mutex>
#include <string>

namespace
{
struct Resource
{
    const char* data = nullptr;
    int size = 0;
};

// Missing and empty resources both come back with null data, so callers need only that one test.
Resource find (const char* resourceName)
{
    Resource resource;
    resource.data = TonvikBinaryData::getNamedResource (resourceName, resource.size);
    if (resource.size <= 0)
        resource.data = nullptr;
    return resource;
}

// Decodes started ahead and not yet handed out, by resource name.
std::mutex aheadLock;
// Hold aheadLock while using the returned map.
std::map<std::string, std::future<juce::Image>>& pending()
{
    static std::map<std::string, std::future<juce::Image>> decodes;
    return decodes;
}
} // namespace

namespace PicturesAhead
{
void start()
{
    const std::lock_guard<std::mutex> lock (aheadLock);
    for (const auto* name : {logoResource, guitarResource})
    {
        const auto resource = find (name);
        if (resource.data == nullptr || pending().count (name) != 0)
            continue;
        // Decoded straight from the bytes: the image cache starts a timer, which belongs to the
        // message thread.
        pending()[name] =
            std::async (std::launch::async, [resource]
                        { return juce::ImageFileFormat::loadFrom (resource.data, (size_t)resource.size); });
    }
}

juce::Image decodeResource (const char* resourceName)
{
    const auto resource = find (resourceName);
    if (resource.data == nullptr)
        return {};

    // The future is moved out under the lock but waited for after its release, so a slow decode
    // does not hold up other users of the map.
    std::future<juce::Image> ahead;
    {
        const std::lock_guard<std::mutex> lock (aheadLock);
        if (const auto found = pending().find (resourceName); found != pending().end())
        {
            ahead = std::move (found->second);
            pending().erase (found);
        }
    }
    // With nothing pending, or when the early decode failed, the ordinary cached load below takes
    // over.
    if (ahead.valid())
        if (const auto image = ahead.get(); image.isValid())
        {
            juce::ImageCache::addImageToCache (image, (juce::int64) (juce::pointer_sized_int)resource.data);
            return image;
        }
    return juce::ImageCache::getFromMemory (resource.data, resource.size);
}
} // namespace PicturesAhead
