// Synthesises the drum kit's 62 takes as mono 16-bit WAV files, the same bytes on every run:
//   GenerateDrumTakes <folder>   (normally resources/samples/drums)
// Every hit is built from sines, metallic square-wave clusters and seeded noise; the kit families
// differ in tuning, decay and drive, and each take of an instrument varies a little in pitch,
// decay, level and noise so that repeated hits do not sound machine-identical.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

namespace
{
constexpr double rate = 44100.0;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

struct Family
{
    // Put in front of the voice name to form the file name, and so also part of the take's random
    // seed.
    const char* prefix;
    double pitch;  // tuning of drums and toms
    double decay;  // scales every decay time
    double drive;  // soft clipping: 1 is clean
    double bright; // high-pass amount of noise and metal, 0 ... 1
};

// main() picks these entries by index and each Take keeps a pointer to one, so a new family
// belongs at the end.
const Family families[] = {
    {"", 1.0, 1.0, 1.0, 0.6},
    {"rusty_", 0.92, 1.15, 2.2, 0.45},
    {"xact1_", 1.08, 0.75, 1.3, 0.8},
    {"xact3_", 0.97, 1.35, 1.6, 0.7},
};

enum class Kind
{
    kick,
    snare,
    hat,
    openHat,
    ride,
    crash,
    tomHigh,
    tomFloor
};

struct Voice
{
    const char* name;
    Kind kind;
};

struct Take
{
    const Family* family;
    Voice voice;
    int count;
};

// One per-take random source, seeded from the file name so that a take never depends on the
// order of generation.
juce::Random seededFor (const juce::String& name)
{
    // The same name gives the same seed and so the same bytes, whatever else is generated.
    // Renaming a take therefore changes its sound.
    return juce::Random ((juce::int64)name.hashCode64());
}

// Holds the history of one high-pass and one low-pass filter. A take needs its own object, and
// each filter may run only once per sample, or the histories mix.
struct Filters
{
    double hpState = 0.0, hpLast = 0.0, lpState = 0.0;

    // Passes changes and lets a constant input die away: with amount 0.9, a step from 0 to 1 gives
    // 0.9, 0.81, 0.729. An amount nearer 1 lets the step last longer.
    double highPass (double x, double amount)
    {
        hpState = amount * (hpState + x - hpLast);
        hpLast = x;
        return hpState;
    }

    // Moves the state a fraction of the way to the input: with amount 0.3, a step to 1 gives 0.3,
    // 0.51, 0.657. A smaller amount smooths more.
    double lowPass (double x, double amount)
    {
        lpState += amount * (x - lpState);
        return lpState;
    }
};

// Six detuned square waves at inharmonic ratios: the classic metallic cymbal cluster.
double metal (double t, double base)
{
    static const double ratios[] = {1.0, 1.3420, 1.2312, 1.6532, 1.9523, 2.1523};
    double sum = 0.0;
    for (const auto ratio : ratios)
        sum += std::sin (twoPi * base * ratio * t) >= 0.0 ? 1.0 : -1.0;
    // Six values of plus or minus 1 are summed, so the result stays within -1 ... 1.
    return sum / 6.0;
}

// The order of random draws is part of the output: pitch, decay, level, metal base, then one noise
// value per sample. Adding, removing or moving a draw changes the bytes of the takes.
std::vector<float> synthesise (const Family& family, Kind kind, juce::Random& random)
{
    // Gives a factor around 1: vary (0.03) lies between 0.97 and 1.03.
    const auto vary = [&random] (double spread) { return 1.0 + spread * (2.0 * random.nextDouble() - 1.0); };
    const auto pitch = family.pitch * vary (0.03);
    const auto decay = family.decay * vary (0.1);
    // Between about 0.80 and 0.90, so the normalised peak stays below full scale.
    const auto level = 0.85 * vary (0.06);

    double seconds = 0.5;
    switch (kind)
    {
    case Kind::kick:
        seconds = 0.6;
        break;
    case Kind::snare:
        seconds = 0.45;
        break;
    case Kind::hat:
        seconds = 0.2;
        break;
    case Kind::openHat:
        seconds = 0.8;
        break;
    case Kind::ride:
        seconds = 1.6;
        break;
    case Kind::crash:
        seconds = 1.8;
        break;
    case Kind::tomHigh:
        seconds = 0.7;
        break;
    case Kind::tomFloor:
        seconds = 0.9;
        break;
    }
    // The length follows the decay, so a longer ring is not cut short: an xact1_ kick has 0.6 *
    // 0.75 * 44100 = 19845 samples before variation.
    const auto length = (int)(seconds * decay * rate);
    std::vector<float> out ((size_t)length);
    Filters filters;
    double phase = 0.0;
    const auto metalBase = 310.0 * vary (0.02) * (0.9 + 0.2 * family.bright);
    // For the plain family, with bright 0.6, this is 0.828.
    const auto hp = 0.6 + 0.38 * family.bright;

    for (int i = 0; i < length; ++i)
    {
        const auto t = i / rate;
        // Drawn for every kind, whether or not the voice uses it at this sample.
        const auto noise = 2.0 * random.nextDouble() - 1.0;
        double value = 0.0;
        switch (kind)
        {
        case Kind::kick:
        {
            // The pitch drops from 158 Hz to 48 Hz, times the tuning; after 35 ms it is near 88
            // Hz.
            const auto frequency = 48.0 * pitch + 110.0 * pitch * std::exp (-t / 0.035);
            // The phase is accumulated because the frequency changes with every sample; sin (twoPi
            // * frequency * t) would bend the pitch wrongly.
            phase += twoPi * frequency / rate;
            value = std::sin (phase) * std::exp (-t / (0.22 * decay)) +
                    filters.lowPass (noise, 0.3) * std::exp (-t / 0.004) * 0.6;
            break;
        }
        case Kind::snare:
        {
            const auto frequency = 185.0 * pitch * (1.0 + 0.3 * std::exp (-t / 0.01));
            phase += twoPi * frequency / rate;
            const auto body =
                (std::sin (phase) + 0.4 * std::sin (1.78 * phase)) * std::exp (-t / (0.07 * decay));
            // Low-pass then high-pass leaves a band of noise, which rings longer than the body
            // (0.13 against 0.07).
            const auto wires =
                filters.highPass (filters.lowPass (noise, 0.55), hp) * std::exp (-t / (0.13 * decay));
            value = 0.6 * body + 0.9 * wires;
            break;
        }
        case Kind::hat:
        case Kind::openHat:
        {
            // Closed and open hats share one sound and differ only in tail and length.
            const auto tail = kind == Kind::hat ? 0.045 : 0.3;
            value = filters.highPass (0.6 * metal (t, metalBase) + 0.5 * noise, 0.9) *
                    std::exp (-t / (tail * decay));
            break;
        }
        case Kind::ride:
        {
            const auto bell = std::sin (twoPi * 620.0 * pitch * t) * std::exp (-t / (0.35 * decay));
            const auto wash = filters.highPass (0.7 * metal (t, metalBase * 1.4) + 0.3 * noise, hp);
            // The last factor fades the wash in, reaching about 63% after 2 ms, so that it does
            // not start with a step.
            value = 0.35 * bell + 0.6 * wash * std::exp (-t / (0.7 * decay)) * (1.0 - std::exp (-t / 0.002));
            break;
        }
        case Kind::crash:
        {
            const auto wash = filters.highPass (0.45 * metal (t, metalBase * 1.1) + 0.7 * noise, hp);
            value = wash * std::exp (-t / (0.6 * decay)) * (1.0 - std::exp (-t / 0.004));
            break;
        }
        case Kind::tomHigh:
        case Kind::tomFloor:
        {
            const auto base = (kind == Kind::tomHigh ? 190.0 : 92.0) * pitch;
            // Starts 45% above the base and glides down to it: a high tom goes from 275.5 Hz to
            // 190 Hz, times the tuning.
            phase += twoPi * base * (1.0 + 0.45 * std::exp (-t / 0.04)) / rate;
            const auto tail = kind == Kind::tomHigh ? 0.2 : 0.3;
            value = std::sin (phase) * std::exp (-t / (tail * decay)) +
                    filters.lowPass (noise, 0.4) * std::exp (-t / 0.006) * 0.4;
            break;
        }
        }
        // Dividing by tanh (drive) keeps an input of 1 at 1 while lifting quieter parts: with
        // drive 2.2, 0.5 becomes about 0.82. A drive of 1 skips the step.
        if (family.drive > 1.0)
            value = std::tanh (family.drive * value) / std::tanh (family.drive);
        out[(size_t)i] = (float)value;
    }

    // Normalise to the take's level and fade the last 5 ms so no take ends on a step.
    auto peak = 0.0f;
    for (const auto sample : out)
        peak = std::max (peak, std::abs (sample));
    // 220 samples at this rate, or the whole take if it is shorter.
    const auto fade = std::min (length, (int)(0.005 * rate));
    for (int i = 0; i < length; ++i)
    {
        // A silent take has no peak to divide by and stays silent.
        auto gain = peak > 0.0f ? (float)level / peak : 0.0f;
        // Falls from 219/220 on the first faded sample to exactly 0 on the last.
        if (i >= length - fade)
            gain *= (float)(length - 1 - i) / (float)fade;
        out[(size_t)i] *= gain;
    }
    return out;
}

bool writeTake (const juce::File& file, const std::vector<float>& samples)
{
    // FileOutputStream continues at the end of an existing file, so an old take must go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (!stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), rate, 1, 16, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer owns the stream from here on. Until it exists, the unique_ptr must keep the
    // stream so that a failure still frees it.
    stream.release();
    const float* channels[] = {samples.data()};
    return writer->writeFromFloatArrays (channels, 1, (int)samples.size());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: GenerateDrumTakes <folder>\n";
        return 2;
    }
    // An absolute argument is used as it is; a relative one starts from the working directory.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (!folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const auto& plain = families[0];
    const auto& rusty = families[1];
    const auto& xact1 = families[2];
    const auto& xact3 = families[3];
    // The counts add up to 62. They must stay below 10, because the file name puts a fixed "0"
    // before the number.
    const std::vector<Take> takes = {
        {&plain, {"kick_", Kind::kick}, 3},
        {&plain, {"snare_", Kind::snare}, 3},
        {&plain, {"cymbal_candidate_", Kind::hat}, 2},
        {&rusty, {"kick_", Kind::kick}, 3},
        {&rusty, {"snare_", Kind::snare}, 3},
        {&rusty, {"hat_", Kind::hat}, 3},
        {&rusty, {"ride_", Kind::ride}, 3},
        {&rusty, {"crash_", Kind::crash}, 2},
        {&rusty, {"openhat_", Kind::openHat}, 2},
        {&rusty, {"tomhigh_", Kind::tomHigh}, 2},
        {&rusty, {"tomfloor_", Kind::tomFloor}, 2},
        {&xact1, {"kick_", Kind::kick}, 1},
        {&xact1, {"snare_", Kind::snare}, 3},
        {&xact1, {"hat_", Kind::hat}, 3},
        {&xact1, {"ride_", Kind::ride}, 2},
        {&xact1, {"crash_", Kind::crash}, 2},
        {&xact1, {"openhat_", Kind::openHat}, 2},
        {&xact1, {"tomhigh_", Kind::tomHigh}, 2},
        {&xact1, {"tomfloor_", Kind::tomFloor}, 2},
        {&xact3, {"kick_", Kind::kick}, 1},
        {&xact3, {"snare_", Kind::snare}, 3},
        {&xact3, {"hat_", Kind::hat}, 3},
        {&xact3, {"ride_", Kind::ride}, 2},
        {&xact3, {"crash_", Kind::crash}, 2},
        {&xact3, {"openhat_", Kind::openHat}, 2},
        {&xact3, {"tomhigh_", Kind::tomHigh}, 2},
        {&xact3, {"tomfloor_", Kind::tomFloor}, 2},
    };

    int written = 0;
    for (const auto& take : takes)
        for (int number = 1; number <= take.count; ++number)
        {
            // The third rusty snare becomes rusty_snare_03.wav. The folder is not part of the
            // seed, so the takes are the same wherever they are written.
            const auto name =
                juce::String (take.family->prefix) + take.voice.name + "0" + juce::String (number) + ".wav";
            auto random = seededFor (name);
            // The first failure ends the run; takes already written stay in the folder.
            if (!writeTake (folder.getChildFile (name), synthesise (*take.family, take.voice.kind, random)))
            {
                std::cerr << "cannot write " << name << "\n";
                return 1;
            }
            ++written;
        }
    std::cout << written << " takes in " << folder.getFullPathName() << "\n";
    return 0;
}
