#pragma once

#include "storage/MediaFolderMover.h"

namespace MediaFolderMover
{
// Runs copyForMove behind a progress window and hands the result to the callback on the
// message thread. Called on the message thread.
void copyWithProgress (const juce::File& from, const juce::File& to, std::function<void (Result)> callback);
} // namespace MediaFolderMover
