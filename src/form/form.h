#pragma once

#include "form/captions.h"
#include "form/edit_history.h"
#include "form/layout.h"
#include "form/press.h"
#include "form/scene_state.h"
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

// What the program around the window provides: a way to end the program at once, and a word
// just before "Bye bye" silences and ends it, while the scene is still as the player left it.
class FormHost {
public:
    virtual ~FormHost() = default;
    virtual void sessionEnding() {}
    virtual void endProgram() = 0;
};

// The main window without a toolkit: its state, its start-up and every handler. Handlers are
// named by what they do and take what their events carry (the member of a control array, the
// press); they return at once. The routing table maps the window's controls onto them.
class ZumbrelForm : private BallEvents, private ConductorTarget {
public:
    static constexpr int voiceCount = 3;

    // Data files are read from `dataDirectory`, the current directory when empty.
    ZumbrelForm(MidiBackend& midiBackend, FormHost& host, std::filesystem::path dataDirectory = {});

    // Start-up, before the window is shown. Throws DataFileError for a bad data file; the MIDI
    // output is then never opened.
    void load();

    // The MIDI channels the voices' notes and program changes leave on.
    void setVoiceChannels(const VoiceChannels& channels) { midiOut_.setVoiceChannels(channels); }

    // Transport and quitting.
    void tick();
    void toggleRunning();       // "Start" / "Stop"
    void setTempo(Press press); // the tempo strip
    // The tick interval set from outside the window: a tempo shared with other programs.
    void setTimerInterval(std::int32_t interval);
    void silence(); // "Silence"
    void quit();    // "Bye bye"

    // Obstacle tools.
    void drawOrErase(Press press); // on the playfield
    void scatterBlocks();          // "Seed"
    void drawBorder();             // "Border"
    void clearField();             // "Clear"
    // Takes the last edit of the blocks back, or makes the last one taken back again. The balls
    // stay where they are now.
    void undoEdit();
    void redoEdit();
    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }

    // The whole scene, to be kept and later restored.
    SceneState scene() const;
    // Puts a kept scene in place, quietly: nothing is sent. Forgets the edit history. The scene
    // must have this playfield's raster size.
    void restoreScene(const SceneState& scene);
    // Opens a kept scene as the player does: what sounds now is silenced, the scene is restored
    // and each voice is given its instrument.
    void openScene(const SceneState& scene);

    // Voice controls; `voice` 0 to 2 drives voice ball 1 to 3.
    void setVoiceSpeed(int voice, Press press);    // speed bar
    void setVoiceProgram(int voice, Press press);  // instrument bar
    void stepVoiceProgram(int voice, Press press); // instrument number
    void setVoiceVolume(int voice, Press press);   // volume bar
    void startFade(int voice, Press press);        // volume label
    void toggleSolo(int voice);                    // "Poly" / "Solo"
    void toggleChord(int voice);                   // "Note" / "Chord"

    // Global controls.
    void chooseScale(int scale);         // a scale button, clicked or selected from code
    void setConductorMode(int mode);     // "None", "Pitch", "Key", "Mode", "All"
    void setKeyBarShift(Press press);    // key bar
    void setOffsetBarShift(Press press); // offset bar
    void resetOffset();                  // "R"
    void setConductorSpeed(Press press); // conductor's speed bar

    // Intro and credits.
    void nextIntroPage(); // a click on the intro label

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

    Ball& voiceForControl(int voice) { return voices_.at(static_cast<std::size_t>(voice) + 1); }
    // Runs an edit of the blocks and keeps it for undo.
    template <typename Edit> void editObstacles(Edit edit);
    // The raster without the balls: what the blocks alone leave, as the next step would.
    std::vector<Colour> obstaclePixels() const;
    void putBackObstacles(const EditSide& side);
    void sendInstruments();
    static float barWidth(ControlId control, int index = -1);
    static float barHeight(ControlId control);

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
    EditHistory history_;
    FormCaptions captions_;
    IntroLabelState introLabel_;
    TimerState timer_;
    int selectedOption_ = -1;
    std::int16_t introClicks_ = 0;
    bool ballsDrawn_ = false; // every ball's disc lies on the raster (after a tick, until Clear)
    bool ended_ = false;
};

} // namespace zumbrel
