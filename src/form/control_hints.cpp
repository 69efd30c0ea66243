/*
 * Finds a control's hint by searching a table fixed at compile time.
 */
#include "form/control_hints.h"

#include <array>
#include <utility>

namespace zumbrel {

namespace {

// Several mouse meanings here are unusual (right click raises a number, a click on a volume
// number starts a fade), so each hint spells out every button that does something.
using enum ControlId;

constexpr std::array<std::pair<ControlId, std::string_view>, 22> hints{{
    {playfield, "Playfield: left click draws a block, other buttons erase a box; Ctrl+Z undoes"},
    {intro, "Click for the next page"},
    {key, "Key shift: click high to raise, low to lower"},
    {offset, "Offset: click high to raise, low to lower"},
    {scale, "Scale: click to choose"},
    {start, "Start or stop the balls (Space)"},
    {clear, "Clear every block (Ctrl+Z brings them back)"},
    {border, "Lay a border of blocks along the top and bottom"},
    {seed, "Scatter ten blocks"},
    {silence, "Stop every sounding note (Esc)"},
    {tempo, "Tempo: click left for slow, right for fast"},
    {voiceSpeed, "Speed: click left for slow, right for fast"},
    {voiceInstrument,
     "Instrument: click to choose; on the number, right click +1, left click \u22121"},
    {voiceInstrumentStep, "Instrument: right click +1, left click \u22121"},
    {voiceVolume, "Volume: click to set; on the number, left click fades out, others fade in"},
    {voiceFade, "Volume: left click fades out, other buttons fade in"},
    {voiceSolo, "Poly lets notes ring on; Solo ends the last note first. Click to switch"},
    {voiceChord, "Play single notes or chords. Click to switch"},
    {conductorSpeed, "Conductor speed: click left for slow, right for fast"},
    {conductorMode, "Choose what the white conductor's bounces change"},
    {offsetReset, "Reset the offset to 0"},
    {quit, "Silence every note and quit (Ctrl+Q)"},
}};

} // namespace

std::string_view controlHint(ControlId control) {
    // The first match wins, so a second row for the same control would never show.
    for (const auto& [id, hint] : hints) {
        if (id == control) {
            // The view points into a string literal and stays valid for the whole run.
            return hint;
        }
    }
    // No row matched. An empty view's data() is null, so callers should test empty() before using
    // it as a C string.
    return {};
}

} // namespace zumbrel
