#pragma once

#include <functional>

// The microphone permission. Linux grants every process its audio inputs, so the answer is
// always "granted"; a test can choose another answer to reach the undecided and denied paths.
namespace MicrophoneAccess
{
enum Status
{
    granted = 0,
    notDetermined = 1,
    denied = 2
};

Status current();
// Calls answer on the message thread with true when access is granted.
void request (std::function<void (bool)> answer);
// Opens the system settings page for the microphone; nothing to open on Linux.
void openSystemSettings();

// Test seam: the status current() reports and the answer request() gives from now on.
void overrideForTesting (Status status, bool answerGranted);
} // namespace MicrophoneAccess
