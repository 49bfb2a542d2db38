#include "app/CorvaleApplication.h"

START_JUCE_APPLICATION (CorvaleApplication)
