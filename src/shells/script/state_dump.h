#pragma once

#include "form/form.h"

#include <nlohmann/json.hpp>

namespace zumbrel::script {

// The whole observable state of the window as one JSON object, in a fixed key order.
nlohmann::ordered_json stateToJson(const ZumbrelForm& form);

} // namespace zumbrel::script
