#pragma once

// What the start needs of the Welcome's memory.
namespace Onboarding
{
// An existing user (ui_settings.xml present without onboarding state) counts as onboarded.
void noteLaunch();
} // namespace Onboarding
