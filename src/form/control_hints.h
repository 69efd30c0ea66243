#pragma once

#include "form/control_names.h"

#include <string_view>

namespace zumbrel {

// A few words on what each click on a control does, shown as its tooltip. Members of a
// control array share one hint. Empty for controls that take no clicks: the decorative boxes
// and the hidden labels and text box.
std::string_view controlHint(ControlId control);

} // namespace zumbrel
