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
const std::set<std::string_view> decorations{"Picture8", "Picture9", "Picture10", "Picture11"};

TEST(ControlHints, EveryClickableControlHasAShortHint) {
    for (const ControlLayout& control : controlLayouts()) {
        const std::string name(control.name);
        const std::string_view hint = controlHint(control.name);
        if (!control.visible || decorations.contains(control.name)) {
            EXPECT_TRUE(hint.empty()) << name << " takes no clicks but hints: " << hint;
            continue;
        }
        EXPECT_FALSE(hint.empty()) << name;
        EXPECT_LE(hint.size(), 80U) << name << ": " << hint;
    }
}

TEST(ControlHints, UnusualButtonsAreSpelledOut) {
    struct Case {
        std::string_view control;
        std::string_view word;
    };
    for (const Case& c :
         {Case{"Inst", "right click +1"}, Case{"Inst", "left click"},
          Case{"Picture3", "on the number"}, Case{"vol", "fades out"}, Case{"vol", "fade in"},
          Case{"Picture1", "erase"}, Case{"Command1", "Space"}, Case{"Command5", "Esc"},
          Case{"Command10", "Ctrl+Q"}}) {
        EXPECT_NE(controlHint(c.control).find(c.word), std::string_view::npos)
            << c.control << " lacks '" << c.word << "'";
    }
}

} // namespace
