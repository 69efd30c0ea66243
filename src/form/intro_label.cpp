#include "form/form.h"
#include "form/intro_text.h"

namespace zumbrel {

void ZumbrelForm::nextIntroPage() {
    // A hidden label takes no clicks, so the pages cannot be stepped through again.
    if (!introLabel_.visible) {
        return;
    }
    introClicks_ = static_cast<std::int16_t>(introClicks_ + 1);
    if (introClicks_ == 4) {
        introLabel_.visible = false;
        return;
    }
    if (const auto page = creditPage(introClicks_)) {
        introLabel_.fontPoints = page->fontPoints;
        introLabel_.alignment = page->alignment;
        captions_.label2 = page->caption;
    }
}

} // namespace zumbrel
