#pragma once

#include "app/layout.h"
#include "music/conductor.h"
#include "music/midi_out.h"
#include "music/music_state.h"
#include "music/notes.h"
#include "music/tables.h"
#include "playfield/ball.h"
#include "playfield/playfield.h"
#include "playfield/random_source.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace zumbrel {

// Captions that the window shows and that some handlers read back as state.
struct FormCaptions {
    std::string command1 = "Start";
    std::string trans;
    std::string off = " ";
    std::string text3;
    std::string label2;
    std::array<std::string, 6> option1{"Chromatic", "Major",      "Minor",
                                       "Eastern",   "Pentatonic", "Diminished"};
    std::array<std::string, 3> inst{" 0", "0", "0"};
    std::array<std::string, 3> vol{" ", " ", " "};
    std::array<std::string, 3> command3{"Poly", "Poly", "Poly"};
    std::array<std::string, 3> command7{"Note", "Note", "Note"};
};

struct IntroLabelState {
    bool visible = true;
    TextAlignment alignment = TextAlignment::Left;
    double fontPoints = 13.5;
};

struct TimerState {
    bool enabled = false;
    std::int32_t interval = 50; // milliseconds; 0 gives no ticks
};

// What the program around the window provides: a way to end the program at once.
class FormHost {
public:
    virtual ~FormHost() = default;
    virtual void endProgram() = 0;
};

// Mouse button codes of the handlers.
inline constexpr std::int16_t leftButton = 1;
inline constexpr std::int16_t rightButton = 2;
inline constexpr std::int16_t middleButton = 4;

// The main window without a toolkit: its state, its start-up and every handler. Handlers take
// the arguments of their events (control index, button code, position in twips) and return
// at once; a window shell converts its events and calls them.
class ZumbrelForm : private BallEvents, private ConductorTarget {
public:
    static constexpr int voiceCount = 3;

    // Data files are read from `dataDirectory`, the current directory when empty.
    ZumbrelForm(MidiBackend& midiBackend, FormHost& host, std::filesystem::path dataDirectory = {});

    // Start-up, before the window is shown. Throws DataFileError for a bad data file; the MIDI
    // output is then never opened.
    void formLoad();

    // Transport and quitting.
    void timer1Tick();
    void command1Click(); // "Start" / "Stop"
    void picture12MouseDown(std::int16_t button, std::int16_t shift, float x, float y); // tempo
    void command5Click();                                                               // "Silence"
    void command10Click();                                                              // "Bye bye"

    // Obstacle tools.
    void picture1MouseDown(std::int16_t button, std::int16_t shift, float x, float y);
    void command8Click(); // "Seed"
    void command4Click(); // "Border"
    void command2Click(); // "Clear"

    // Voice controls; index i drives voice i + 1.
    void picture2MouseDown(int index, std::int16_t button, std::int16_t shift, float x, float y);
    void picture3MouseDown(int index, std::int16_t button, std::int16_t shift, float x, float y);
    void instMouseDown(int index, std::int16_t button, std::int16_t shift, float x, float y);
    void picture4MouseDown(int index, std::int16_t button, std::int16_t shift, float x, float y);
    void volMouseDown(int index, std::int16_t button, std::int16_t shift, float x, float y);
    void command3Click(int index); // "Poly" / "Solo"
    void command7Click(int index); // "Note" / "Chord"

    // Global controls.
    void option1Click(int index);  // scale
    void command6Click(int index); // conductor mode
    void picture5MouseDown(std::int16_t button, std::int16_t shift, float x, float y); // key
    void picture6MouseDown(std::int16_t button, std::int16_t shift, float x, float y); // offset
    void command9Click();                                                              // "R"
    void picture7MouseDown(std::int16_t button, std::int16_t shift, float x, float y);

    // Intro and credits.
    void label2Click();

    // Selects a scale button from code, which runs its Click handler like a click.
    void selectOption1(int index);

    const Playfield& playfield() const { return playfield_; }
    // What the handlers and ticks painted since the last call, for a view to repaint.
    PixelArea takePaintedArea() { return playfield_.takePaintedArea(); }
    const Ball& voice(int number) const { return voices_.at(static_cast<std::size_t>(number)); }
    const Ball& conductor() const { return conductor_; }
    const MusicState& music() const { return music_; }
    const ScaleTable& scaleTable() const { return scaleTable_; }
    const ChordTable& chordTable() const { return chordTable_; }
    const FormCaptions& captions() const { return captions_; }
    const IntroLabelState& introLabel() const { return introLabel_; }
    const TimerState& timer() const { return timer_; }
    int selectedScale() const { return selectedOption_; }
    std::int16_t introClicks() const { return introClicks_; }
    const RandomSource& random() const { return random_; }
    bool ended() const { return ended_; }

private:
    // Ball step hooks.
    void playBounce(Ball& ball) override;
    void applyConductorHit(Ball& ball, Axis axis) override;
    void showVolume(const Ball& ball) override;

    // Conductor effects.
    void setPitchOffset(std::int16_t value) override;
    void setKeyShift(std::int16_t value) override;
    void selectScale(std::int16_t scale) override;

    Ball& voiceForControl(int index) { return voices_.at(static_cast<std::size_t>(index) + 1); }
    static float barWidth(std::string_view name, int index = -1);
    static float barHeight(std::string_view name);

    MidiBackend& midiBackend_;
    FormHost& host_;
    std::filesystem::path dataDirectory_;

    Playfield playfield_;
    RandomSource random_;
    std::array<Ball, voiceCount + 1> voices_{}; // index 0 unused: voices count from 1
    Ball conductor_{};
    MusicState music_;
    ScaleTable scaleTable_{};
    ChordTable chordTable_{};
    MidiOut midiOut_;
    FormCaptions captions_;
    IntroLabelState introLabel_;
    TimerState timer_;
    int selectedOption_ = -1;
    std::int16_t introClicks_ = 0;
    bool ended_ = false;
};

} // namespace zumbrel
