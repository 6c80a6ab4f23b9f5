/*
 * Renders effects and looping music by adding enveloped tones and filtered noise into mono Track
 * buffers, then turns those into interleaved Audio. MakeSound looks up a recipe by name, lets it
 * fill one track and spreads that over the channels; MakeMusic composes four circular tracks bar
 * by bar and mixes them. Both draw from a single seeded Noise, so adding, removing or reordering a
 * draw changes everything drawn after it. Loops go through CloseLoop before Normalize, because the
 * fades may lower the loudest sample.
 */
#include "tools/mkassets/SoundSynth.h"

#include "tools/mkassets/Noise.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace mkassets {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kPeak = 0.8f;  // about -2 dB: room for the Vorbis encoder's overshoot

// A mono buffer that wraps around when `circular` is set, so notes ringing past the end of a loop
// continue at its start.
struct Track {
    std::vector<float> data;
    bool circular = false;
    // Adds to what is already there, so overlapping notes mix. In a track that isn't circular,
    // samples outside the buffer are dropped, which lets a recipe with a fixed length run past a
    // shorter sound.
    void Add(int64_t index, float v)
    {
        const int64_t n = int64_t(data.size());
        if (circular) {
            // The second remainder brings a negative index back into range: with n = 100, index
            // 105 lands on 5 and index -1 on 99.
            index = ((index % n) + n) % n;
        } else if (index < 0 || index >= n) {
            return;
        }
        data[size_t(index)] += v;
    }
};

// A tone gliding from f0 to f1, with the given partials (amplitude per harmonic number, or
// inharmonic ratios when `ratios` is given), an attack and an exponential decay.
struct ToneShape {
    // The braced lists in the recipes are matched to these parameters by position, so changing
    // their order silently changes every sound.
    ToneShape(float from, float to, float length, float amplitude, float attackTime, float decayRate,
              std::vector<float> partialList = {1.0f}, std::vector<float> ratioList = {}, float vibratoDepth = 0)
        : f0(from),
          f1(to),
          seconds(length),
          amp(amplitude),
          attack(attackTime),
          decay(decayRate),
          partials(std::move(partialList)),
          ratios(std::move(ratioList)),
          vibrato(vibratoDepth)
    {}
    float f0, f1;
    float seconds;
    float amp;
    float attack;
    float decay;  // per second
    // The position in the list is the harmonic number when `ratios` is empty, so a silent harmonic
    // needs a 0 to hold its place.
    std::vector<float> partials;
    // When given, it needs at least as many entries as `partials`, because both are read with the
    // same index.
    std::vector<float> ratios;  // empty: harmonics 1, 2, 3 ...
    float vibrato;              // relative depth at 5.5 Hz
};

// Sums one sine per partial. Each partial accumulates its own phase instead of computing sin(2 *
// pi * f * t), which keeps the waveform continuous while glide and vibrato change the frequency.
void AddTone(Track& track, int32_t rate, float start, const ToneShape& s)
{
    const int64_t first = int64_t(start * float(rate));
    const int64_t count = int64_t(s.seconds * float(rate));
    std::vector<float> phase(s.partials.size(), 0.0f);
    for (int64_t i = 0; i < count; i++) {
        const float t = float(i) / float(rate);
        const float u = float(i) / float(std::max<int64_t>(1, count));
        // The glide is even in pitch rather than in Hz: from 1900 to 1200 it passes about 1510
        // halfway, not 1550. Both ends must be above zero for the ratio to work.
        float f = s.f0 * std::pow(s.f1 / s.f0, u);
        if (s.vibrato > 0) f *= 1.0f + s.vibrato * std::sin(2 * kPi * 5.5f * t);
        float env = std::exp(-s.decay * t);
        // The decay already runs during the attack, so a slow attack combined with a fast decay
        // peaks below `amp`.
        if (t < s.attack) env *= t / s.attack;
        // A short release so a tone cut by its length ends without a step.
        const float tail = float(count - i) / float(rate);
        if (tail < 0.01f) env *= tail / 0.01f;
        float v = 0;
        for (size_t p = 0; p < s.partials.size(); p++) {
            const float ratio = s.ratios.empty() ? float(p + 1) : s.ratios[p];
            phase[p] += 2 * kPi * f * ratio / float(rate);
            // Keeps the phase small so that float precision doesn't degrade in long tones. One
            // subtraction is enough while the partial's frequency stays below the sample rate.
            if (phase[p] > 2 * kPi) phase[p] -= 2 * kPi;
            v += s.partials[p] * std::sin(phase[p]);
        }
        track.Add(first + i, v * env * s.amp);
    }
}

// Noise through a one-pole low-pass (cutoff from `lo` to `hi` Hz over the burst), optionally
// high-passed, under an attack/decay envelope.
struct NoiseShape {
    // Filled by position in the recipes, in the order length, level, start cutoff, end cutoff,
    // attack, decay, high-pass.
    float seconds = 0.2f;
    float amp = 0.5f;
    // Start and end of the sweep, not minimum and maximum: the click runs from 6000 down to 3000.
    float lo = 2000, hi = 2000;
    float attack = 0.002f;
    float decay = 20.0f;
    bool highPass = false;
};

// Draws one random number per sample, so the length of a burst also decides which numbers later
// sounds receive.
void AddNoise(Track& track, int32_t rate, float start, const NoiseShape& s, Noise& rng)
{
    const int64_t first = int64_t(start * float(rate));
    const int64_t count = int64_t(s.seconds * float(rate));
    float low = 0;
    for (int64_t i = 0; i < count; i++) {
        const float t = float(i) / float(rate);
        const float u = float(i) / float(std::max<int64_t>(1, count));
        const float cutoff = s.lo + (s.hi - s.lo) * u;
        // Converts the cutoff to the share of the remaining distance the filter moves per sample:
        // 1500 Hz at a rate of 22050 gives about 0.35. It is recomputed for each sample because
        // the cutoff sweeps.
        const float a = 1.0f - std::exp(-2 * kPi * cutoff / float(rate));
        const float x = rng.Range(-1, 1);
        low += a * (x - low);
        float env = std::exp(-s.decay * t);
        if (t < s.attack) env *= t / s.attack;
        const float tail = float(count - i) / float(rate);
        if (tail < 0.01f) env *= tail / 0.01f;
        // Subtracting the low-passed signal from the raw noise leaves the high part, so one filter
        // serves both modes.
        track.Add(first + i, (s.highPass ? x - low : low) * env * s.amp);
    }
}

// Slowly varying filtered noise for ambiences: the cutoff and level follow smooth noise.
void AddTexture(Track& track, int32_t rate, float seconds, float baseCutoff, float gusts, float amp, Noise& rng)
{
    // Fills the track from its first sample without any envelope; a fade at the ends has to come
    // from elsewhere, as CloseLoop does for loops.
    const int64_t count = int64_t(seconds * float(rate));
    float low = 0, low2 = 0;
    for (int64_t i = 0; i < count; i++) {
        const float t = float(i) / float(rate);
        // Reads the noise along a fixed row, one lattice cell per 1.4 seconds or so. This doesn't
        // advance the random sequence.
        const float g = rng.Smooth(t * 0.7f, 3.5f);
        // With `gusts` at 1 the cutoff moves between 0.4 and 1.6 times the base; with 0 it stays
        // at 1.4 times the base.
        const float cutoff = baseCutoff * (0.4f + 1.2f * g * gusts + (1 - gusts));
        const float a = 1.0f - std::exp(-2 * kPi * cutoff / float(rate));
        low += a * (rng.Range(-1, 1) - low);
        // A second pass through the same filter makes the cut steeper, so less hiss remains above
        // the cutoff.
        low2 += a * (low - low2);
        track.Add(i, low2 * amp * (0.5f + g));
    }
}

using Recipe = std::function<void(Track&, int32_t rate, float seconds, Noise& rng)>;

// Built once on the first call and shared afterwards. The keys are exactly the names IsSoundRecipe
// accepts. Recipes that leave `seconds` unnamed have a fixed length, and the caller's buffer
// decides how much of it is kept.
const std::map<std::string, Recipe>& Recipes()
{
    static const std::map<std::string, Recipe> recipes = {
        {"click",
         [](Track& t, int32_t rate, float, Noise& rng) {
             AddTone(t, rate, 0, {1900, 1200, 0.05f, 0.6f, 0.001f, 70, {1, 0.3f}});
             AddNoise(t, rate, 0, {0.02f, 0.3f, 6000, 3000, 0.0005f, 150, true}, rng);
         }},
        {"over",
         [](Track& t, int32_t rate, float, Noise&) {
             AddTone(t, rate, 0, {2200, 2600, 0.07f, 0.35f, 0.004f, 45, {1, 0.2f}});
         }},
        {"coin",
         [](Track& t, int32_t rate, float, Noise&) {
             AddTone(t, rate, 0, {988, 988, 0.09f, 0.45f, 0.002f, 10, {1, 0.4f, 0.2f}});
             // Starts 10 ms before the first note ends, so the two overlap without a gap.
             AddTone(t, rate, 0.08f, {1319, 1319, 0.45f, 0.5f, 0.002f, 7, {1, 0.4f, 0.2f}});
         }},
        {"chime",
         [](Track& t, int32_t rate, float, Noise&) {
             // The ratios 2.76 and 5.4 are not whole multiples of the base, which gives the
             // metallic ring of a bell instead of a plain pitched tone.
             ToneShape bell{660, 660, 0.9f, 0.45f, 0.003f, 4.5f, {1, 0.5f, 0.25f}, {1, 2.76f, 5.4f}};
             AddTone(t, rate, 0, bell);
             bell.f0 = bell.f1 = 880;
             AddTone(t, rate, 0.15f, bell);
         }},
        {"fanfare",
         [](Track& t, int32_t rate, float, Noise&) {
             // A rising C major chord, C5 E5 G5 C6. The notes start 0.13 s apart but last 0.25 s,
             // so they overlap; the last is longer, decays more slowly and has vibrato.
             const float notes[] = {523.3f, 659.3f, 784.0f, 1046.5f};
             for (int i = 0; i < 4; i++) {
                 AddTone(t, rate, 0.13f * float(i),
                         {notes[i],
                          notes[i],
                          i == 3 ? 0.9f : 0.25f,
                          0.35f,
                          0.01f,
                          i == 3 ? 2.5f : 6.0f,
                          {1, 0.5f, 0.33f, 0.2f},
                          {},
                          i == 3 ? 0.006f : 0.0f});
             }
         }},
        {"thump",
         [](Track& t, int32_t rate, float, Noise& rng) {
             AddTone(t, rate, 0, {110, 45, 0.35f, 0.9f, 0.002f, 9, {1, 0.3f}});
             AddNoise(t, rate, 0, {0.15f, 0.4f, 900, 300, 0.001f, 25, false}, rng);
             AddTone(t, rate, 0.12f, {784, 784, 0.4f, 0.25f, 0.003f, 8, {1, 0.4f}, {1, 2.76f}});
         }},
        {"buzz",
         [](Track& t, int32_t rate, float, Noise&) {
             // The zeros remove the even harmonics; odd ones at roughly 1/n approximate a square
             // wave, hence the harsh sound.
             const ToneShape buzz{180, 150, 0.14f, 0.3f, 0.004f, 4, {1, 0, 0.33f, 0, 0.2f, 0, 0.14f}};
             AddTone(t, rate, 0, buzz);
             ToneShape second = buzz;
             second.f0 = 150;
             second.f1 = 110;
             second.seconds = 0.22f;
             AddTone(t, rate, 0.17f, second);
         }},
        {"rustle",
         [](Track& t, int32_t rate, float seconds, Noise& rng) {
             // Five short bursts start at random within the first 60% of the sound, leaving room
             // for the last ones to finish.
             for (int i = 0; i < 5; i++) {
                 AddNoise(t, rate, rng.Range(0, seconds * 0.6f),
                          {rng.Range(0.05f, 0.12f), rng.Range(0.2f, 0.35f), 5000, 3000, 0.003f, 25, true}, rng);
             }
         }},
        {"splash",
         [](Track& t, int32_t rate, float, Noise& rng) {
             AddNoise(t, rate, 0, {0.25f, 0.6f, 2500, 600, 0.004f, 12, false}, rng);
             AddNoise(t, rate, 0.18f, {0.2f, 0.35f, 3000, 800, 0.004f, 14, false}, rng);
             AddTone(t, rate, 0.02f, {500, 900, 0.08f, 0.12f, 0.002f, 30, {1}});
         }},
        {"chop",
         [](Track& t, int32_t rate, float, Noise& rng) {
             AddTone(t, rate, 0, {220, 150, 0.12f, 0.7f, 0.001f, 30, {1, 0.5f, 0.2f}});
             AddNoise(t, rate, 0, {0.1f, 0.5f, 3500, 1200, 0.0005f, 45, false}, rng);
         }},
        {"hammer",
         [](Track& t, int32_t rate, float, Noise& rng) {
             for (int hit = 0; hit < 2; hit++) {
                 const float at = 0.22f * float(hit);
                 AddTone(t, rate, at, {820, 820, 0.25f, 0.35f, 0.0005f, 22, {1, 0.6f, 0.4f}, {1, 1.67f, 2.68f}});
                 AddNoise(t, rate, at, {0.04f, 0.4f, 8000, 4000, 0.0003f, 90, true}, rng);
             }
         }},
        {"whoosh", [](Track& t, int32_t rate, float seconds,
                      Noise& rng) { AddTexture(t, rate, seconds, 1500, 1.0f, 0.9f, rng); }},
        {"wind",
         [](Track& t, int32_t rate, float seconds, Noise& rng) {
             AddTexture(t, rate, seconds, 600, 0.8f, 1.0f, rng);
             // A decay of 0 holds the faint whistle at an even level for the whole length, after a
             // 1.5 s attack.
             AddTone(t, rate, 0, {330, 310, seconds, 0.03f, 1.5f, 0, {1}, {}, 0.02f});
         }},
        {"cave",
         [](Track& t, int32_t rate, float seconds, Noise& rng) {
             AddTone(t, rate, 0, {55, 55, seconds, 0.25f, 1.0f, 0, {1, 0.5f, 0.3f}, {}, 0.004f});
             AddTexture(t, rate, seconds, 250, 0.5f, 0.5f, rng);
             // Drips at irregular intervals, each gliding up by a factor of 1.6. Stopping 0.6 s
             // before the end leaves room for the last 0.18 s drip.
             for (float at = 0.4f; at < seconds - 0.6f; at += rng.Range(0.7f, 1.6f)) {
                 const float f = rng.Range(1200, 2000);
                 AddTone(t, rate, at, {f, f * 1.6f, 0.18f, 0.2f, 0.001f, 25, {1, 0.3f}});
             }
         }},
        {"crickets",
         [](Track& t, int32_t rate, float seconds, Noise& rng) {
             AddTexture(t, rate, seconds, 300, 0.4f, 0.25f, rng);
             for (float at = 0.1f; at < seconds - 0.5f; at += rng.Range(0.5f, 1.1f)) {
                 const float f = rng.Range(4200, 4800);
                 // Pulses of 30 ms placed 45 ms apart leave 15 ms of silence between them, which
                 // makes one chirp of three.
                 for (int pulse = 0; pulse < 3; pulse++) {
                     AddTone(t, rate, at + 0.045f * float(pulse), {f, f, 0.03f, 0.18f, 0.004f, 20, {1}});
                 }
             }
         }},
        {"warble",
         [](Track& t, int32_t rate, float seconds, Noise&) {
             // The vibrato of 0.08 swings the 300 Hz tone between 276 and 324 Hz.
             AddTone(t, rate, 0, {300, 300, seconds, 0.5f, 0.05f, 0, {1, 0.3f, 0.1f}, {}, 0.08f});
         }},
    };
    return recipes;
}

// Copies the mono track to each channel; only the second one is altered, as a blend of 85% delayed
// and 15% direct signal.
void Spread(const Track& mono, Audio& out, int32_t channels)
{
    out.channels = channels;
    out.samples.assign(mono.data.size() * size_t(channels), 0.0f);
    const size_t delay = 9;  // a slight delay on the right channel widens the image
    for (size_t i = 0; i < mono.data.size(); i++) {
        for (int32_t c = 0; c < channels; c++) {
            float v = mono.data[i];
            // The first samples have nothing before them. A loop takes them from its end, so in a
            // track of 100 samples the right channel's sample 0 reads sample 91; a single sound
            // uses silence.
            if (c == 1)
                v = 0.85f * (i >= delay ? mono.data[i - delay]
                                        : (mono.circular ? mono.data[mono.data.size() + i - delay] : 0.0f)) +
                    0.15f * v;
            out.samples[i * size_t(channels) + size_t(c)] = v;
        }
    }
}

}  // namespace

bool IsSoundRecipe(const std::string& name)
{
    return Recipes().count(name) != 0;
}

// "bright" has no branch of its own in MakeMusic: it is what remains when the mood is neither dark
// nor calm.
bool IsMusicMood(const std::string& name)
{
    return name == "bright" || name == "calm" || name == "dark";
}

// The recipe must be a known one, because at() throws std::out_of_range otherwise; IsSoundRecipe
// tells beforehand.
Audio MakeSound(const SoundSettings& settings)
{
    Noise rng(settings.seed);
    Audio out;
    out.rate = settings.rate;
    const size_t frames = size_t(settings.seconds * float(settings.rate));
    Track mono;
    if (settings.loop) {
        // Render a little more and cross-fade the overhang into the start, so the loop is continuous.
        const size_t fade = size_t(0.25f * float(settings.rate));
        // The track is not yet circular while the recipe runs, so the extra quarter second lands
        // behind `frames` instead of wrapping onto the start.
        mono.data.assign(frames + fade, 0.0f);
        Recipes().at(settings.recipe)(mono, settings.rate, settings.seconds + 0.25f, rng);
        // Sample 0 becomes purely the first overhang sample, the natural successor of sample
        // frames - 1, and the original start takes over across the fade. Jumping from the end back
        // to 0 therefore continues the same sound.
        for (size_t i = 0; i < fade; i++) {
            const float w = float(i) / float(fade);
            mono.data[i] = mono.data[i] * w + mono.data[frames + i] * (1 - w);
        }
        mono.data.resize(frames);
        // Set only now, for Spread, whose delayed channel must read across the join.
        mono.circular = true;
    } else {
        mono.data.assign(frames, 0.0f);
        Recipes().at(settings.recipe)(mono, settings.rate, settings.seconds, rng);
    }
    Spread(mono, out, settings.channels);
    if (settings.loop) CloseLoop(out);
    Normalize(out, kPeak);
    return out;
}

// Composes in bars of four beats over a repeating progression of four roots. Notes may ring past
// the last bar, since the circular tracks carry their tails into the first.
Audio MakeMusic(const MusicSettings& settings)
{
    Noise rng(settings.seed);
    const bool dark = settings.mood == "dark";
    const bool calm = settings.mood == "calm";
    const float beat = 60.0f / settings.tempo;
    const float bar = 4 * beat;
    // Rounds to a multiple of four bars, at least four, so the loop ends with a complete
    // progression. At tempo 120 a bar takes 2 s, so 20 s asks for 10 bars and gets 12, which is 24
    // s.
    const int32_t bars = std::max(4, int32_t(std::lround(settings.seconds / bar / 4)) * 4);
    const float length = float(bars) * bar;
    const int32_t rate = settings.rate;
    const size_t frames = size_t(length * float(rate));

    // Semitones above the key of the five scale notes; the roots below are counted from the key in
    // the same way.
    const int32_t scaleMajor[] = {0, 2, 4, 7, 9};
    const int32_t scaleMinor[] = {0, 3, 5, 7, 10};
    const int32_t* scale = dark ? scaleMinor : scaleMajor;
    const int32_t rootsMajor[] = {0, 9, 5, 7};
    const int32_t rootsMinor[] = {0, 8, 3, 10};
    const int32_t* roots = dark ? rootsMinor : rootsMajor;
    // Twelve semitones double the frequency: with key 0, semitone 0 is 110 Hz and 12 is 220 Hz.
    auto freq = [&](int32_t semitone) { return 110.0f * std::pow(2.0f, float(settings.key + semitone) / 12.0f); };

    // Kept apart until the mix because the stereo sides weight melody and drums differently.
    Track melody, bass, drone, drums;
    for (Track* t : {&melody, &bass, &drone, &drums}) {
        t->data.assign(frames, 0.0f);
        t->circular = true;
    }
    // Lives outside the bar loop so the melody carries on from its last note instead of restarting
    // in each bar.
    int32_t step = 5;  // index into the scale over several octaves
    for (int32_t b = 0; b < bars; b++) {
        const float t0 = float(b) * bar;
        const int32_t root = roots[b % 4];
        // Drone: root and fifth, held over the bar with soft edges.
        for (int32_t interval : {0, 7}) {
            // Lasts 0.3 s longer than the bar, so its end overlaps the 0.4 s attack of the next
            // drone and no hole opens at the bar line.
            AddTone(drone, rate, t0,
                    {freq(root + interval - 12),
                     freq(root + interval - 12),
                     bar + 0.3f,
                     0.12f,
                     0.4f,
                     0.3f,
                     {1, 0.5f, 0.25f, 0.12f}});
        }
        // Bass on beats one and three.
        for (int32_t k : {0, 2}) {
            AddTone(bass, rate, t0 + float(k) * beat,
                    {freq(root - 12), freq(root - 12), beat * 1.6f, 0.35f, 0.006f, 2.5f, {1, 0.6f, 0.3f}});
        }
        // Beat: kick on one and three, a light tick on the off-beats.
        for (int32_t k = 0; k < 8; k++) {
            const float at = t0 + float(k) * beat / 2;
            if (k % 4 == 0) AddTone(drums, rate, at, {130, 45, 0.25f, calm ? 0.45f : 0.7f, 0.002f, 12, {1}});
            // The calm mood skips these draws as well as the sound, so the same seed yields a
            // different melody there.
            if (k % 2 == 1 && !calm) AddNoise(drums, rate, at, {0.05f, 0.25f, 9000, 7000, 0.001f, 70, true}, rng);
        }
        // Melody: eighth notes walking the pentatonic scale, with rests and held notes.
        for (int32_t k = 0; k < 8;) {
            // Next stays below 1, so a note or rest spans one or two eighths, or up to three when
            // calm.
            const int32_t held = 1 + int32_t(rng.Next() * (calm ? 3.0f : 2.0f));
            if (rng.Next() > 0.28f) {
                // Rounding gives a move of -2 to 2 scale steps, where 0 repeats the note. The
                // clamp below keeps the melody within a little over two octaves.
                step += int32_t(std::lround(rng.Range(-2.4f, 2.4f)));
                step = std::max(2, std::min(12, step));
                // Splits the step into scale note and octave: in the major scale, step 7 is entry
                // 2 one octave up, 4 + 12 = 16 semitones.
                const int32_t semitone = scale[step % 5] + 12 * (step / 5) + (k == 0 ? 0 : 0);
                const float f = freq(semitone + 12);
                AddTone(melody, rate, t0 + float(k) * beat / 2,
                        {f,
                         f,
                         float(held) * beat / 2 + 0.25f,
                         0.32f,
                         0.008f,
                         calm ? 2.0f : 3.5f,
                         {1, 0.45f, 0.2f, 0.1f},
                         {},
                         0.004f});
            }
            // Rests use up their eighths too. A note begun on the last eighth may reach into the
            // next bar, whose melody still starts at its own first eighth.
            k += held;
        }
    }
    Audio out;
    out.rate = rate;
    out.channels = settings.channels;
    out.samples.assign(frames * size_t(settings.channels), 0.0f);
    for (size_t i = 0; i < frames; i++) {
        // The other branch writes two samples per frame, so it expects exactly two channels. There
        // the drums lean left and the melody right, while bass and drone stay centred.
        if (settings.channels == 1) {
            out.samples[i] = melody.data[i] + bass.data[i] + drone.data[i] + drums.data[i];
        } else {
            out.samples[2 * i] = 0.75f * melody.data[i] + bass.data[i] + drone.data[i] + 1.1f * drums.data[i];
            out.samples[2 * i + 1] = 1.1f * melody.data[i] + bass.data[i] + drone.data[i] + 0.8f * drums.data[i];
        }
    }
    CloseLoop(out);
    Normalize(out, kPeak);
    return out;
}

void CloseLoop(Audio& audio)
{
    const size_t frames = audio.Frames();
    const size_t ch = size_t(audio.channels);
    if (frames < 64) return;
    // The quietest sign change of the first channel within the first fifth of a second.
    const size_t window = std::min(frames - 1, size_t(audio.rate / 5));
    // If no sign change is found this stays 0, and the rotation below moves nothing.
    size_t best = 0;
    float bestLevel = 1e9f;
    for (size_t i = 1; i < window; i++) {
        const float a = audio.samples[(i - 1) * ch];
        const float b = audio.samples[i * ch];
        // One side must be strictly nonzero, so a stretch of pure silence doesn't count as a
        // crossing.
        if ((a <= 0 && b > 0) || (a >= 0 && b < 0)) {
            float level = 0;
            // Sums all channels, since a crossing in the first says nothing about how loud the
            // others are at that moment.
            for (size_t c = 0; c < ch; c++) level += std::fabs(audio.samples[i * ch + c]);
            if (level < bestLevel) {
                bestLevel = level;
                best = i;
            }
        }
    }
    // The offset is a whole number of frames, which keeps the channels in their places. Nothing is
    // lost: what preceded the new start moves to the end, where a loop would play it anyway.
    std::rotate(audio.samples.begin(), audio.samples.begin() + long(best * ch), audio.samples.end());
    // Two milliseconds of fade on each side of the join: short enough not to be heard as a dip.
    const size_t fade = std::max<size_t>(8, size_t(audio.rate / 500));
    for (size_t i = 0; i < fade; i++) {
        // The weight starts at 0, so the very first and the very last frame are both silent and
        // meet without a step.
        const float w = float(i) / float(fade);
        for (size_t c = 0; c < ch; c++) {
            audio.samples[i * ch + c] *= w;
            audio.samples[(frames - 1 - i) * ch + c] *= w;
        }
    }
}

void Normalize(Audio& audio, float peak)
{
    float top = 0;
    for (float s : audio.samples) top = std::max(top, std::fabs(s));
    // A silent buffer is left as it is; scaling it would divide by zero.
    if (top <= 0) return;
    // One gain for all channels preserves the balance between them.
    const float k = peak / top;
    for (float& s : audio.samples) s *= k;
}

}  // namespace mkassets
