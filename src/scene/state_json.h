#pragma once

#include "form/captions.h"
#include "playfield/ball.h"
#include "scene/json_fields.h"

#include <nlohmann/json.hpp>

namespace zumbrel {

using OrderedJson = nlohmann::ordered_json;

// A ball record with every field under its own name, in the record's order.
OrderedJson ballToJson(const Ball& ball);
// Every caption by control name: a text for a single control, a list for a control array.
OrderedJson captionsToJson(const FormCaptions& captions);

// Where a ball stays within, in twips: the playfield's size with room for a step past an edge.
struct BallBounds {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// A ball record checked field by field: ranges, the derived fields against the velocity, and
// the MIDI channel the ball has (`channel`).
Ball ballFromJson(const JsonFields& fields, const BallBounds& bounds, std::int16_t channel);
FormCaptions captionsFromJson(const JsonFields& fields);

} // namespace zumbrel
