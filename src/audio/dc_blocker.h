#pragma once

namespace zumbrel {

// Takes the constant part out of a stereo signal: a first-order high-pass a few hertz above
// zero. Some SoundFonts' samples sit off the centre line, and held chords pile that offset up
// until it takes headroom from the limiter; everything that can be heard passes unchanged (a
// 50 Hz tone loses less than a tenth of a decibel).
class DcBlocker {
public:
    explicit DcBlocker(double sampleRate, double cornerHertz = defaultCornerHertz);

    // Filters in place.
    void process(float* left, float* right, int frames);

    static constexpr double defaultCornerHertz = 5.0;

private:
    struct Channel {
        double lastIn = 0.0;
        double lastOut = 0.0;
    };
    static void filter(Channel& channel, float* samples, int frames, double pole);

    double pole_;
    Channel left_;
    Channel right_;
};

} // namespace zumbrel
