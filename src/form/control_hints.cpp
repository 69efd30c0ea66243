#include "form/control_hints.h"

#include <array>
#include <utility>

namespace zumbrel {

namespace {

// Several mouse meanings here are unusual (right click raises a number, a click on a volume
// number starts a fade), so each hint spells out every button that does something.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> hints{{
    {"Picture1", "Playfield: left click draws a block, other buttons erase a box; Ctrl+Z undoes"},
    {"Label2", "Click for the next page"},
    {"Picture5", "Key shift: click high to raise, low to lower"},
    {"Picture6", "Offset: click high to raise, low to lower"},
    {"option1", "Scale: click to choose"},
    {"Command1", "Start or stop the balls (Space)"},
    {"Command2", "Clear every block (Ctrl+Z brings them back)"},
    {"Command4", "Lay a border of blocks along the top and bottom"},
    {"Command8", "Scatter ten blocks"},
    {"Command5", "Stop every sounding note (Esc)"},
    {"Picture12", "Tempo: click left for slow, right for fast"},
    {"Picture2", "Speed: click left for slow, right for fast"},
    {"Picture3", "Instrument: click to choose; on the number, right click +1, left click \u22121"},
    {"Inst", "Instrument: right click +1, left click \u22121"},
    {"Picture4", "Volume: click to set; on the number, left click fades out, others fade in"},
    {"vol", "Volume: left click fades out, other buttons fade in"},
    {"Command3", "Poly lets notes ring on; Solo ends the last note first. Click to switch"},
    {"Command7", "Play single notes or chords. Click to switch"},
    {"Picture7", "Conductor speed: click left for slow, right for fast"},
    {"Command6", "Choose what the white conductor's bounces change"},
    {"Command9", "Reset the offset to 0"},
    {"Command10", "Silence every note and quit (Ctrl+Q)"},
}};

} // namespace

std::string_view controlHint(std::string_view controlName) {
    for (const auto& [name, hint] : hints) {
        if (name == controlName) {
            return hint;
        }
    }
    return {};
}

} // namespace zumbrel
