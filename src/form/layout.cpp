/*
 * Holds the window's fixed layout as one table built at compile time, with a row for each single
 * control and for each member of a control array. Small builder functions fill in the fields that
 * a kind of control needs, so the rows state only what differs. The rest of the program reads the
 * table by id and index, or counts an array's members in it. The form's handlers also scale
 * presses by these sizes, so changing a rectangle changes what a click on it means.
 */
#include "form/layout.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace zumbrel {

namespace {

using K = ControlKind;
using Id = ControlId;

// These three arrays are indexed by a voice's member number, 0 to 2, so the controls of one row
// share their colours and top.
constexpr Colour rowColour[3] = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 255, 255)};
constexpr Colour rowTextColour[3] = {rgb(255, 255, 0), rgb(0, 64, 0), rgb(0, 0, 255)};
// The rows lie 240 apart while the bars are 252 high, so each row overlaps the next by 12.
constexpr int rowTop[3] = {3840, 4080, 4320};

// Fields not set here keep the defaults of ControlLayout; the other builders work the same way.
constexpr ControlLayout picture(ControlId id, int index, Rect rect, Colour back) {
    ControlLayout c{};
    c.id = id;
    c.index = index;
    c.kind = K::PictureBox;
    c.rect = rect;
    c.backColour = back;
    return c;
}

constexpr ControlLayout button(ControlId id, int index, std::string_view caption, Rect rect) {
    ControlLayout c{};
    c.id = id;
    c.index = index;
    c.kind = K::CommandButton;
    c.caption = caption;
    c.rect = rect;
    return c;
}

constexpr ControlLayout label(ControlId id, int index, std::string_view caption, Rect rect,
                              Colour back, Colour text, bool visible,
                              TextAlignment alignment = TextAlignment::Left) {
    ControlLayout c{};
    c.id = id;
    c.index = index;
    c.kind = K::Label;
    c.caption = caption;
    c.rect = rect;
    c.backColour = back;
    c.textColour = text;
    c.visible = visible;
    c.alignment = alignment;
    return c;
}

// The index is also the scale's number: a click passes it to chooseScale, which stores it as the
// current scale. Renumbering the options changes which scale each caption picks.
constexpr ControlLayout option(int index, std::string_view caption, int top, int height) {
    ControlLayout c{};
    c.id = Id::scale;
    c.index = index;
    c.kind = K::OptionButton;
    c.caption = caption;
    c.rect = {5760, top, 1455, height};
    c.backColour = rgb(255, 0, 255);
    c.textColour = white;
    return c;
}

// Changes and returns its own copy, so it can wrap another builder's result right in the table.
constexpr ControlLayout inside(ControlLayout c, ControlId parent) {
    c.parent = parent;
    return c;
}

// The caption is empty here because the text changes as the program runs: nextIntroPage puts each
// page's text, font size and alignment into the form's state.
constexpr ControlLayout introLabel() {
    ControlLayout c = label(Id::intro, -1, "", {360, 240, 4212, 3012}, 0, rgb(255, 192, 255), true);
    c.parent = Id::playfield;
    c.fontFamily = "Arial";
    c.fontPoints = 13.5;
    return c;
}

constexpr ControlLayout hiddenTextBox() {
    ControlLayout c{};
    c.id = Id::spareText;
    c.kind = K::TextBox;
    c.rect = {6600, 4680, 372, 288};
    c.visible = false;
    return c;
}

// Single controls carry index -1, and members count up from 0; lookups and memberCount rely on
// this. The conductor mode buttons' indices are cast straight to ConductorMode, so they must keep
// to that enum's values. The key shown, offset shown and spare text controls lie within the
// rectangle of the quit button, which is possible because all three are invisible.
constexpr std::array controls = {
    picture(Id::playfield, -1, {600, 120, 5052, 3624}, 0),
    introLabel(),
    picture(Id::key, -1, {120, 120, 372, 1812}, rgb(128, 255, 128)),
    picture(Id::offset, -1, {120, 2040, 372, 1692}, rgb(255, 128, 0)),
    option(0, "Chromatic", 240, 252),
    option(1, "Major", 480, 252),
    option(2, "Minor", 720, 252),
    option(3, "Eastern", 960, 348),
    option(4, "Pentatonic", 1320, 252),
    option(5, "Diminished", 1560, 252),
    picture(Id::masterVolumeBox, -1, {5760, 1920, 372, 132}, windowColour),
    inside(label(Id::masterVolume, -1, "Label3", {120, 0, 492, 132}, windowColour, windowTextColour,
                 false),
           Id::masterVolumeBox),
    picture(Id::blank1, -1, {6000, 1920, 732, 132}, windowColour),
    picture(Id::blank2, -1, {6720, 1920, 252, 132}, windowColour),
    picture(Id::blank3, -1, {6960, 1920, 132, 132}, windowColour),
    button(Id::start, -1, "Start", {5760, 2160, 732, 372}),
    button(Id::clear, -1, "Clear", {6600, 2160, 612, 372}),
    button(Id::border, -1, "Border", {5760, 2640, 732, 372}),
    button(Id::seed, -1, "Seed", {6600, 2640, 612, 372}),
    button(Id::silence, -1, "Silence", {5760, 3120, 1455, 375}),
    picture(Id::tempo, -1, {5760, 3600, 1455, 135}, rgb(0, 192, 0)),
    picture(Id::voiceSpeed, 0, {120, rowTop[0], 1452, 252}, rowColour[0]),
    picture(Id::voiceSpeed, 1, {120, rowTop[1], 1452, 252}, rowColour[1]),
    picture(Id::voiceSpeed, 2, {120, rowTop[2], 1452, 252}, rowColour[2]),
    picture(Id::voiceInstrument, 0, {1680, rowTop[0], 1572, 252}, rowColour[0]),
    picture(Id::voiceInstrument, 1, {1680, rowTop[1], 1572, 252}, rowColour[1]),
    picture(Id::voiceInstrument, 2, {1680, rowTop[2], 1572, 252}, rowColour[2]),
    label(Id::voiceInstrumentStep, 0, " 0", {3360, rowTop[0], 372, 252}, rowColour[0],
          rowTextColour[0], true, TextAlignment::Centre),
    label(Id::voiceInstrumentStep, 1, "0", {3360, rowTop[1], 372, 252}, rowColour[1],
          rowTextColour[1], true, TextAlignment::Centre),
    label(Id::voiceInstrumentStep, 2, "0", {3360, rowTop[2], 372, 252}, rowColour[2],
          rowTextColour[2], true, TextAlignment::Centre),
    picture(Id::voiceVolume, 0, {3840, rowTop[0], 1332, 252}, rowColour[0]),
    picture(Id::voiceVolume, 1, {3840, rowTop[1], 1332, 252}, rowColour[1]),
    picture(Id::voiceVolume, 2, {3840, rowTop[2], 1332, 252}, rowColour[2]),
    label(Id::voiceFade, 0, " ", {5280, rowTop[0], 372, 252}, rowColour[0], rowTextColour[0], true,
          TextAlignment::Centre),
    label(Id::voiceFade, 1, " ", {5280, rowTop[1], 372, 252}, rowColour[1], rowTextColour[1], true,
          TextAlignment::Centre),
    label(Id::voiceFade, 2, " ", {5280, rowTop[2], 372, 252}, rowColour[2], rowTextColour[2], true,
          TextAlignment::Centre),
    button(Id::voiceSolo, 0, "Poly", {5760, rowTop[0], 612, 252}),
    button(Id::voiceSolo, 1, "Poly", {5760, rowTop[1], 612, 252}),
    button(Id::voiceSolo, 2, "Poly", {5760, rowTop[2], 612, 252}),
    button(Id::voiceChord, 0, "Note", {6480, rowTop[0], 735, 288}),
    button(Id::voiceChord, 1, "Note", {6480, rowTop[1], 735, 288}),
    button(Id::voiceChord, 2, "Note", {6480, rowTop[2], 735, 288}),
    picture(Id::conductorSpeed, -1, {120, 4680, 1452, 252}, windowColour),
    button(Id::conductorMode, 0, "None", {1680, 4680, 612, 252}),
    button(Id::conductorMode, 1, "Pitch", {2400, 4680, 612, 252}),
    button(Id::conductorMode, 2, "Key", {3120, 4680, 612, 252}),
    button(Id::conductorMode, 3, "Mode", {3840, 4680, 612, 252}),
    button(Id::conductorMode, 4, "All", {4560, 4680, 612, 252}),
    button(Id::offsetReset, -1, "R", {5280, 4680, 252, 252}),
    label(Id::keyShown, -1, "", {5640, 4680, 372, 252}, windowColour, windowTextColour, false),
    label(Id::offsetShown, -1, " ", {6120, 4680, 372, 252}, windowColour, windowTextColour, false),
    hiddenTextBox(),
    button(Id::quit, -1, "Bye bye", {5640, 4680, 1575, 255}),
};

// The size leaves a margin around the controls: the rightmost end at 5760 + 1455 = 7215, and the
// lowest at 4680 + 288 = 4968.
constexpr WindowLayout window{"Zumbrel! : A Sound Toy ", 7320, 5070, rgb(128, 128, 255)};

} // namespace

const WindowLayout& windowLayout() {
    return window;
}

std::span<const ControlLayout> controlLayouts() {
    return controls;
}

// Both id and index must match, so a voice control needs its member and a single control needs -1.
// Asking for member 3 of the voice speed throws with "no control voice speed(3)"; the index is
// added by hand since controlName would turn it into a voice number.
const ControlLayout& controlLayout(ControlId id, int index) {
    for (const ControlLayout& control : controls) {
        if (control.id == id && control.index == index) {
            return control;
        }
    }
    throw std::out_of_range("no control " + controlName(id) + "(" + std::to_string(index) + ")");
}

// Index -1 is not counted, so a single control such as start gives 0, while the voice speed gives
// 3, the conductor mode 5 and the scale 6. controlNamed takes its highest voice number from here,
// so adding a voice's row to the table also widens the names it accepts.
int memberCount(ControlId id) {
    return static_cast<int>(std::count_if(controls.begin(), controls.end(), [id](const auto& c) {
        return c.id == id && c.index >= 0;
    }));
}

} // namespace zumbrel
