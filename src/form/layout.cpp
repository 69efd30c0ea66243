#include "form/layout.h"

#include <array>
#include <stdexcept>
#include <string>

namespace zumbrel {

namespace {

using K = ControlKind;

constexpr Colour rowColour[3] = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 255, 255)};
constexpr Colour rowTextColour[3] = {rgb(255, 255, 0), rgb(0, 64, 0), rgb(0, 0, 255)};
constexpr int rowTop[3] = {3840, 4080, 4320};

constexpr ControlLayout picture(std::string_view name, int index, Rect rect, Colour back) {
    ControlLayout c{};
    c.name = name;
    c.index = index;
    c.kind = K::PictureBox;
    c.rect = rect;
    c.backColour = back;
    return c;
}

constexpr ControlLayout button(std::string_view name, int index, std::string_view caption,
                               Rect rect) {
    ControlLayout c{};
    c.name = name;
    c.index = index;
    c.kind = K::CommandButton;
    c.caption = caption;
    c.rect = rect;
    return c;
}

constexpr ControlLayout label(std::string_view name, int index, std::string_view caption, Rect rect,
                              Colour back, Colour text, bool visible,
                              TextAlignment alignment = TextAlignment::Left) {
    ControlLayout c{};
    c.name = name;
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

constexpr ControlLayout option(int index, std::string_view caption, int top, int height) {
    ControlLayout c{};
    c.name = "option1";
    c.index = index;
    c.kind = K::OptionButton;
    c.caption = caption;
    c.rect = {5760, top, 1455, height};
    c.backColour = rgb(255, 0, 255);
    c.textColour = white;
    return c;
}

constexpr ControlLayout inside(ControlLayout c, std::string_view parent) {
    c.parent = parent;
    return c;
}

constexpr ControlLayout introLabel() {
    ControlLayout c = label("Label2", -1, "", {360, 240, 4212, 3012}, 0, rgb(255, 192, 255), true);
    c.parent = "Picture1";
    c.fontFamily = "Arial";
    c.fontPoints = 13.5;
    return c;
}

constexpr ControlLayout hiddenTextBox() {
    ControlLayout c{};
    c.name = "Text3";
    c.kind = K::TextBox;
    c.rect = {6600, 4680, 372, 288};
    c.visible = false;
    return c;
}

constexpr std::array controls = {
    picture("Picture1", -1, {600, 120, 5052, 3624}, 0),
    introLabel(),
    picture("Picture5", -1, {120, 120, 372, 1812}, rgb(128, 255, 128)),
    picture("Picture6", -1, {120, 2040, 372, 1692}, rgb(255, 128, 0)),
    option(0, "Chromatic", 240, 252),
    option(1, "Major", 480, 252),
    option(2, "Minor", 720, 252),
    option(3, "Eastern", 960, 348),
    option(4, "Pentatonic", 1320, 252),
    option(5, "Diminished", 1560, 252),
    picture("Picture9", -1, {5760, 1920, 372, 132}, windowColour),
    inside(label("MVol", -1, "Label3", {120, 0, 492, 132}, windowColour, windowTextColour, false),
           "Picture9"),
    picture("Picture8", -1, {6000, 1920, 732, 132}, windowColour),
    picture("Picture10", -1, {6720, 1920, 252, 132}, windowColour),
    picture("Picture11", -1, {6960, 1920, 132, 132}, windowColour),
    button("Command1", -1, "Start", {5760, 2160, 732, 372}),
    button("Command2", -1, "Clear", {6600, 2160, 612, 372}),
    button("Command4", -1, "Border", {5760, 2640, 732, 372}),
    button("Command8", -1, "Seed", {6600, 2640, 612, 372}),
    button("Command5", -1, "Silence", {5760, 3120, 1455, 375}),
    picture("Picture12", -1, {5760, 3600, 1455, 135}, rgb(0, 192, 0)),
    picture("Picture2", 0, {120, rowTop[0], 1452, 252}, rowColour[0]),
    picture("Picture2", 1, {120, rowTop[1], 1452, 252}, rowColour[1]),
    picture("Picture2", 2, {120, rowTop[2], 1452, 252}, rowColour[2]),
    picture("Picture3", 0, {1680, rowTop[0], 1572, 252}, rowColour[0]),
    picture("Picture3", 1, {1680, rowTop[1], 1572, 252}, rowColour[1]),
    picture("Picture3", 2, {1680, rowTop[2], 1572, 252}, rowColour[2]),
    label("Inst", 0, " 0", {3360, rowTop[0], 372, 252}, rowColour[0], rowTextColour[0], true,
          TextAlignment::Centre),
    label("Inst", 1, "0", {3360, rowTop[1], 372, 252}, rowColour[1], rowTextColour[1], true,
          TextAlignment::Centre),
    label("Inst", 2, "0", {3360, rowTop[2], 372, 252}, rowColour[2], rowTextColour[2], true,
          TextAlignment::Centre),
    picture("Picture4", 0, {3840, rowTop[0], 1332, 252}, rowColour[0]),
    picture("Picture4", 1, {3840, rowTop[1], 1332, 252}, rowColour[1]),
    picture("Picture4", 2, {3840, rowTop[2], 1332, 252}, rowColour[2]),
    label("vol", 0, " ", {5280, rowTop[0], 372, 252}, rowColour[0], rowTextColour[0], true,
          TextAlignment::Centre),
    label("vol", 1, " ", {5280, rowTop[1], 372, 252}, rowColour[1], rowTextColour[1], true,
          TextAlignment::Centre),
    label("vol", 2, " ", {5280, rowTop[2], 372, 252}, rowColour[2], rowTextColour[2], true,
          TextAlignment::Centre),
    button("Command3", 0, "Poly", {5760, rowTop[0], 612, 252}),
    button("Command3", 1, "Poly", {5760, rowTop[1], 612, 252}),
    button("Command3", 2, "Poly", {5760, rowTop[2], 612, 252}),
    button("Command7", 0, "Note", {6480, rowTop[0], 735, 288}),
    button("Command7", 1, "Note", {6480, rowTop[1], 735, 288}),
    button("Command7", 2, "Note", {6480, rowTop[2], 735, 288}),
    picture("Picture7", -1, {120, 4680, 1452, 252}, windowColour),
    button("Command6", 0, "None", {1680, 4680, 612, 252}),
    button("Command6", 1, "Pitch", {2400, 4680, 612, 252}),
    button("Command6", 2, "Key", {3120, 4680, 612, 252}),
    button("Command6", 3, "Mode", {3840, 4680, 612, 252}),
    button("Command6", 4, "All", {4560, 4680, 612, 252}),
    button("Command9", -1, "R", {5280, 4680, 252, 252}),
    label("trans", -1, "", {5640, 4680, 372, 252}, windowColour, windowTextColour, false),
    label("off", -1, " ", {6120, 4680, 372, 252}, windowColour, windowTextColour, false),
    hiddenTextBox(),
    button("Command10", -1, "Bye bye", {5640, 4680, 1575, 255}),
};

constexpr WindowLayout window{"Zumbrel! : A Sound Toy ", 7320, 5070, rgb(128, 128, 255)};

} // namespace

const WindowLayout& windowLayout() {
    return window;
}

std::span<const ControlLayout> controlLayouts() {
    return controls;
}

const ControlLayout& controlLayout(std::string_view name, int index) {
    for (const ControlLayout& control : controls) {
        if (control.name == name && control.index == index) {
            return control;
        }
    }
    throw std::out_of_range("no control " + std::string(name) + "(" + std::to_string(index) + ")");
}

} // namespace zumbrel
