#pragma once

#include "form/control_names.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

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

    bool operator==(const FormCaptions&) const = default;
};

// The number an instrument label shows, which is the only record of its voice's program; 0
// when it shows none.
int readInstrumentCaption(const std::string& caption);

// One control's captions: a single control has one text, a control array one per member.
struct CaptionField {
    ControlId control;
    bool isArray;
    std::span<const std::string> texts;
};

// Every caption of the form by control, in one list for whatever shows, keeps or lists them.
std::array<CaptionField, 10> captionFields(const FormCaptions& captions);

} // namespace zumbrel
