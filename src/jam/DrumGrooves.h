#pragma once

#include <array>
#include <cstdint>

// The built-in drum grooves of the Jam drum machine: 160 genre grooves and 20 common beats, each
// one or two bars of sixteenth steps with a fill bar, built from their text lanes at compile
// time (constant data, so no start-up order can see them half built).
namespace DrumGrooves
{
enum Genre : int
{
    rock = 0,
    hardRock = 1,
    metal = 2,
    blues = 3,
    funk = 4,
    punk = 5,
    pop = 6,
    electronic = 7
};
constexpr int numGenres = 8;

// Levels: 0 none, 1 ghost, 2 normal, 3 accent. Cymbal kind: 0 none, 1 closed hat (the ride when
// the groove's ride flag is set), 2 open hat, 3 crash.
struct Step
{
    uint8_t kick = 0, snare = 0, highTom = 0, floorTom = 0, cymbalLevel = 0, cymbalKind = 0;
};

struct Groove
{
    std::array<std::array<Step, 16>, 2> bars{};
    int32_t barCount = 1;
    std::array<Step, 16> fill{};
    bool ride = false, shuffle = false, hasOpenHat = false;
};

// (genre x 2 + chorus) x 10 + variant - 1, variant clamped to 1..10; genre is not clamped.
const Groove* get (int genre, bool chorus, int variant);
// Common beat n (clamped to 1..10), verse or chorus form.
const Groove* getCommon (bool chorus, int n);
const char* commonName (int n);
const char* genreName (int genre);
} // namespace DrumGrooves
