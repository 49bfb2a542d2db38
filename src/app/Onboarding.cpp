/*
 * Settings without onboarding state mean an earlier run, so completion is saved.
 */
#include "app/Onboarding.h"

#include "app/UiScale.h"

namespace Onboarding
{
void noteLaunch()
{
    if (UiScale::settingsFileExists() && !UiScale::hasOnboardingState())
        UiScale::saveOnboardingCompleted (true);
}
} // namespace Onboarding
