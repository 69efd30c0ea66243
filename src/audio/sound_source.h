#pragma once

#include <cstdint>

namespace zumbrel {

// What a renderer plays its messages into and takes its sound from, called on the rendering
// thread only. A block of frames is rendered between beginBlock() and endBlock(): a source
// that another thread also works on takes its hold there, once a block.
class SoundSource {
public:
    virtual ~SoundSource() = default;

    virtual void beginBlock() {}
    virtual void endBlock() {}
    // Plays one packed short message now.
    virtual void play(std::uint32_t word) = 0;
    // Writes the next `frames` frames of sound into the buffers (which the renderer zeroes).
    virtual void render(float* left, float* right, int frames) = 0;
    // A message whose time passed while nothing could be heard: a note-on is dropped (its
    // moment is gone); anything else (a note-off, a program change, a controller) still
    // counts for what follows and is played.
    virtual void skip(std::uint32_t word);
};

// No sound at all: the output of a session that only drives other gear.
class SilentSource final : public SoundSource {
public:
    void play(std::uint32_t) override {}
    void render(float*, float*, int) override {}
};

// Whether a word starts a note: a note-on of a velocity above zero.
bool isNoteOn(std::uint32_t word);
// Whether a word ends a note: a note-off, or a note-on of velocity zero.
bool isNoteOff(std::uint32_t word);

} // namespace zumbrel
