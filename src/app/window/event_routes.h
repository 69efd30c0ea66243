#pragma once

#include "app/form.h"
#include "app/layout.h"

#include <cstdint>
#include <functional>

namespace zumbrel {

// Which handler of the form an event of a control goes to. An empty function means the control
// has no handler for that event (decorative boxes, hidden labels).
using MouseDownRoute = std::function<void(ZumbrelForm&, std::int16_t button, float x, float y)>;
using ClickRoute = std::function<void(ZumbrelForm&)>;

MouseDownRoute mouseDownRoute(const ControlLayout& control);
ClickRoute clickRoute(const ControlLayout& control);

} // namespace zumbrel
