// Tooltips: every control that takes clicks says what they do, in a few words; the ones
// that take none say nothing.
#include "form/control_hints.h"
#include "form/layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace zumbrel;

namespace {

// Picture boxes that only decorate the panel: clicks on them do nothing.
const std::set<ControlId> decorations{ControlId::blank1, ControlId::masterVolumeBox,
                                      ControlId::blank2, ControlId::blank3};

TEST(ControlHints, EveryClickableControlHasAShortHint) {
    for (const ControlLayout& control : controlLayouts()) {
        const std::string name = controlName(control.id, control.index);
        const std::string_view hint = controlHint(control.id);
        if (!control.visible || decorations.contains(control.id)) {
            EXPECT_TRUE(hint.empty()) << name << " takes no clicks but hints: " << hint;
            continue;
        }
        EXPECT_FALSE(hint.empty()) << name;
        EXPECT_LE(hint.size(), 80U) << name << ": " << hint;
    }
}

TEST(ControlHints, UnusualButtonsAreSpelledOut) {
    struct Case {
        ControlId control;
        std::string_view word;
    };
    for (const Case& c :
         {Case{ControlId::voiceInstrumentStep, "right click +1"},
          Case{ControlId::voiceInstrumentStep, "left click"},
          Case{ControlId::voiceInstrument, "on the number"},
          Case{ControlId::voiceFade, "fades out"}, Case{ControlId::voiceFade, "fade in"},
          Case{ControlId::playfield, "erase"}, Case{ControlId::start, "Space"},
          Case{ControlId::silence, "Esc"}, Case{ControlId::quit, "Ctrl+Q"}}) {
        EXPECT_NE(controlHint(c.control).find(c.word), std::string_view::npos)
            << controlName(c.control) << " lacks '" << c.word << "'";
    }
}

} // namespace
