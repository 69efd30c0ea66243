/*
 * Tests positions in twips against the form's fixed layout. Both tests are half-open: the left and
 * top edges belong to the area, the right and bottom edges do not.
 */
#include "shells/script/script_controls.h"

#include "form/layout.h"

namespace zumbrel::script {

bool positionOnControl(ControlId id, int index, float x, float y) {
    const ControlLayout& control = controlLayout(id, index);
    // Positions count from a picture box's inner area, inside its two-pixel frame.
    const int frame =
        control.kind == ControlKind::PictureBox ? 2 * Playfield::framePixels * twipsPerPixel : 0;
    return x >= 0.0f && x < static_cast<float>(control.rect.width - frame) && y >= 0.0f &&
           y < static_cast<float>(control.rect.height - frame);
}

bool takenByIntroLabel(const ZumbrelForm& form, ControlId control, float x, float y) {
    const ControlLayout& intro = controlLayout(ControlId::intro);
    // A hidden label takes no presses, and only its parent control shares its coordinates.
    if (!form.introLabel().visible || control != intro.parent) {
        return false;
    }
    const Rect& label = intro.rect;
    return x >= static_cast<float>(label.left) &&
           x < static_cast<float>(label.left + label.width) && y >= static_cast<float>(label.top) &&
           y < static_cast<float>(label.top + label.height);
}

} // namespace zumbrel::script
