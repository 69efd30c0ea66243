#pragma once

#include "form/control_names.h"
#include "playfield/colour.h"
#include "playfield/twips.h"

#include <optional>
#include <span>
#include <string_view>

namespace zumbrel {

// The window's design: every control with its place and look, in twips. The window shell
// builds its widgets from this table and the handlers read bar sizes from it.

enum class ControlKind { PictureBox, Label, OptionButton, CommandButton, TextBox };
enum class TextAlignment { Left, Centre };

// Colours the table may name besides an RGB value.
inline constexpr Colour defaultColour = -1;    // the toolkit's own look (buttons)
inline constexpr Colour windowColour = -2;     // the desktop's window background
inline constexpr Colour windowTextColour = -3; // the desktop's window text

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct ControlLayout {
    ControlId id = ControlId::playfield;
    int index = -1; // member of a control array, or -1
    ControlKind kind = ControlKind::PictureBox;
    std::string_view caption;
    Rect rect;
    Colour backColour = defaultColour;
    Colour textColour = defaultColour;
    bool visible = true;
    std::optional<ControlId> parent; // the picture box it lies in; none for the window
    std::string_view fontFamily = "MS Sans Serif";
    double fontPoints = 8.25;
    TextAlignment alignment = TextAlignment::Left;
};

struct WindowLayout {
    std::string_view caption;
    int clientWidth;  // twips
    int clientHeight; // twips
    Colour backColour;
};

const WindowLayout& windowLayout();
std::span<const ControlLayout> controlLayouts();
// The entry for a control (index -1 for a single control); throws std::out_of_range if absent.
const ControlLayout& controlLayout(ControlId id, int index = -1);
// How many members a control array has as laid out, 0 for a single control.
int memberCount(ControlId id);

} // namespace zumbrel
