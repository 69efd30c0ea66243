#include "shells/script/script_controls.h"

#include "form/layout.h"

namespace zumbrel::script {

bool positionOnControl(std::string_view name, int index, float x, float y) {
    const ControlLayout& control = controlLayout(name, index);
    // Positions count from a picture box's inner area, inside its two-pixel frame.
    const int frame =
        control.kind == ControlKind::PictureBox ? 2 * Playfield::framePixels * twipsPerPixel : 0;
    return x >= 0.0f && x < static_cast<float>(control.rect.width - frame) && y >= 0.0f &&
           y < static_cast<float>(control.rect.height - frame);
}

bool takenByIntroLabel(const ZumbrelForm& form, std::string_view control, float x, float y) {
    if (!form.introLabel().visible || control != controlLayout("Label2").parent) {
        return false;
    }
    const Rect& label = controlLayout("Label2").rect;
    return x >= static_cast<float>(label.left) &&
           x < static_cast<float>(label.left + label.width) && y >= static_cast<float>(label.top) &&
           y < static_cast<float>(label.top + label.height);
}

} // namespace zumbrel::script
