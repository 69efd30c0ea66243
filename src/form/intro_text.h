#pragma once

#include "form/layout.h"

#include <optional>
#include <string>

namespace zumbrel {

// One page of the intro label: its caption, alignment and font size. Line breaks are a
// carriage return alone.
struct IntroPage {
    std::string caption;
    TextAlignment alignment;
    double fontPoints;
};

std::string introText();

// The page shown after the given number of clicks on the intro label (1 to 3); nothing for
// other counts (4 hides the label).
std::optional<IntroPage> creditPage(int introClicks);

} // namespace zumbrel
