#pragma once

#include "form/event_routes.h"
#include "form/form.h"

#include <string_view>

namespace zumbrel::script {

// Whether (x, y) lies in the control's inner area as the window lays it out; the window can
// deliver no other position, and the handlers rely on it (a speed bar far off its left end
// would give a speed of 0).
bool positionOnControl(ControlId control, int index, float x, float y);

// Whether a press on `control` at (x, y) lands on the intro label instead: while the label is
// shown it lies over the playfield and takes the presses on its area.
bool takenByIntroLabel(const ZumbrelForm& form, ControlId control, float x, float y);

} // namespace zumbrel::script
