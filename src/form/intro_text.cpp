/*
 * Builds the texts of the intro label: the opening text, and the credit page for a given count of
 * clicks.
 */
#include "form/intro_text.h"

namespace zumbrel {

namespace {

constexpr char lineBreak = '\r';

std::string twoBreaks() {
    return std::string(2, lineBreak);
}

} // namespace

std::string introText() {
    return "Once upon a time there was a pinball machine that wanted to be "
           "Wendeline Krast, Tomasz Brennholt, Ilse Marenko and Octavian Pellrow" +
           twoBreaks() + "All at the same time ...";
}

std::optional<IntroPage> creditPage(int introClicks) {
    switch (introClicks) {
    case 1:
        return IntroPage{twoBreaks() + "Morvantide Presents", TextAlignment::Centre, 18.0};
    case 2:
        return IntroPage{twoBreaks() + "Zumbrel!", TextAlignment::Centre, 18.0};
    case 3:
        // The std::string has to come first: a literal plus a char would move a pointer instead of
        // joining text.
        return IntroPage{std::string("Zumbrel! : A Sound Toy ") + lineBreak +
                             "Copyright Morvantide Sound Works, all rights reserved" + twoBreaks() +
                             "Release 1.5" + lineBreak + "Now fixed for 32 bit win 9X",
                         TextAlignment::Left, 13.8};
    // nextIntroPage hides the label at count 4 before it asks for a page.
    default:
        return std::nullopt;
    }
}

} // namespace zumbrel
