/*
 * Converts ball records and the form's captions to JSON and back. Writing copies the values as
 * they stand; reading does the checking. A field is first held to its own range or length, then to
 * what it must agree with: a ball's signs, speeds and probe steps are worked out again from its
 * velocity, and captions with a fixed set of meanings are compared with those. A mismatch throws a
 * FieldError carrying the path of the field, so a reader returns either a complete value or
 * nothing.
 */
#include "scene/state_json.h"

#include "playfield/colour.h"
#include "playfield/number_rules.h"

#include <cstdlib>

namespace zumbrel {

namespace {

// Speeds the bars give; a stride of at least one probe point needs at least 4.
constexpr std::int64_t slowest = 5;
// The speed bars are scaled from 5 over a span of 120, which ends at 125. A change to that scale
// in barScaleOf has to be followed here, or scenes with the new speeds would be refused on
// opening.
constexpr std::int64_t fastest = 125;
// A ball may end a tick a little past an edge before it turns back.
constexpr std::int64_t edgeMargin = 1000;
// Counted in bytes, so a caption with characters of several bytes holds fewer than 4096 of them.
constexpr std::size_t longestCaption = 4096;

// The cast keeps the number intact as long as `low` and `high` themselves fit in 16 bits; callers
// choose them accordingly.
std::int16_t int16Field(const JsonFields& fields, std::string_view key, std::int64_t low,
                        std::int64_t high) {
    return static_cast<std::int16_t>(fields.integer(key, low, high));
}

// `fromWhat` is wording for the message alone: a stored 7 where 8 is expected for speedX reads "7
// does not match |dx| (it must be 8)".
void expectDerived(const JsonFields& fields, std::string_view key, std::int16_t stored,
                   std::int16_t expected, std::string_view fromWhat) {
    if (stored != expected) {
        throw FieldError(fields.pathOf(key), std::to_string(stored) + " does not match " +
                                                 std::string(fromWhat) + " (it must be " +
                                                 std::to_string(expected) + ")");
    }
}

// The allowed speeds form two ranges with a gap around zero, which one low and high cannot
// express. So -5 and 125 pass, while 0 and 4 get through the first check and are refused by the
// second.
std::int16_t velocityField(const JsonFields& fields, std::string_view key) {
    const std::int16_t velocity = int16Field(fields, key, -fastest, fastest);
    if (std::abs(velocity) < slowest) {
        throw FieldError(fields.pathOf(key), "must be a speed from " + std::to_string(slowest) +
                                                 " to " + std::to_string(fastest) +
                                                 " in either direction, not " +
                                                 std::to_string(velocity));
    }
    return velocity;
}

// Every derived field must agree with the velocity, as updateSpeeds and updateSigns leave them.
void checkDerivedFields(const JsonFields& fields, const Ball& ball) {
    // The functions that keep these fields up to date in play run on a copy, so the rule is not
    // written twice and `ball` keeps what the file said. With dx = -30 the copy gets signX -1,
    // speedX 30 and probeStepX 30 / 6 = 5.
    Ball derived = ball;
    updateSpeeds(derived);
    updateSigns(derived);
    expectDerived(fields, "signX", ball.signX, derived.signX, "the sign of dx");
    expectDerived(fields, "signY", ball.signY, derived.signY, "the sign of dy");
    expectDerived(fields, "speedX", ball.speedX, derived.speedX, "|dx|");
    expectDerived(fields, "speedY", ball.speedY, derived.speedY, "|dy|");
    expectDerived(fields, "probeStepX", ball.probeStepX, derived.probeStepX, "speedX / 6");
    expectDerived(fields, "probeStepY", ball.probeStepY, derived.probeStepY, "speedY / 6");
}

void readCaptionArray(const JsonFields& fields, std::string_view key,
                      std::span<std::string> captions) {
    // The destination's size is the length asked for, so a control array that gains a member needs
    // no change here.
    const auto& list = fields.array(key, captions.size());
    for (std::size_t i = 0; i < captions.size(); ++i) {
        const std::string path = fields.pathOf(key, i);
        if (!list[i].is_string()) {
            throw FieldError(path, "must be text, not " + shownValue(list[i]));
        }
        captions[i] = list[i].get<std::string>();
        if (captions[i].size() > longestCaption) {
            throw FieldError(path, "is longer than " + std::to_string(longestCaption) + " bytes");
        }
    }
}

// The comparison is exact, capitals included: "start" is refused where "Start" is allowed. The
// list of choices is gathered on the way and used if no word matches.
void expectOneOf(const std::string& path, const std::string& caption,
                 std::initializer_list<std::string_view> allowed) {
    std::string choices;
    for (const std::string_view word : allowed) {
        if (caption == word) {
            return;
        }
        choices += (choices.empty() ? "\"" : ", \"") + std::string(word) + "\"";
    }
    throw FieldError(path, "must be one of " + choices + ", not \"" + caption + "\"");
}

// An instrument label reads a program from 0 to 127, perhaps after spaces (" 0" at start-up).
void expectProgram(const std::string& path, const std::string& caption) {
    const std::size_t start = caption.find_first_not_of(' ');
    // The npos test must come first: a caption that is empty or all spaces has no start to
    // subtract. " 0" starts at 1 and leaves one digit; "12 " fails because the trailing space is
    // no digit.
    const bool digits = start != std::string::npos && caption.size() - start <= 3 &&
                        caption.find_first_not_of("0123456789", start) == std::string::npos;
    // The caption is read as a number once it is known to be one to three digits, so "128" is
    // refused by its value and "0127" by its length.
    if (!digits || readInstrumentCaption(caption) > 127) {
        throw FieldError(path, "must be a program number from 0 to 127, not \"" + caption + "\"");
    }
}

} // namespace

// The signs, speeds and probe steps are written although they follow from dx and dy; ballFromJson
// requires them and compares them with the velocity.
OrderedJson ballToJson(const Ball& ball) {
    return OrderedJson{{"x", ball.x},
                       {"y", ball.y},
                       {"dx", ball.dx},
                       {"dy", ball.dy},
                       {"radius", ball.radius},
                       {"colour", ball.colour},
                       {"signX", ball.signX},
                       {"signY", ball.signY},
                       {"speedX", ball.speedX},
                       {"speedY", ball.speedY},
                       {"probeStepX", ball.probeStepX},
                       {"probeStepY", ball.probeStepY},
                       {"channel", ball.channel},
                       {"volume", ball.volume},
                       {"fadeStep", ball.fadeStep},
                       {"solo", ball.solo},
                       {"lastNote", ball.lastNote},
                       {"chordMode", ball.chordMode},
                       {"filled", ball.filled},
                       {"fillColour", ball.fillColour}};
}

// The keys are the names formName gives, whereas captionsFromJson spells its keys out. A renamed
// control must be changed there too, or a saved scene will not open again.
OrderedJson captionsToJson(const FormCaptions& captions) {
    OrderedJson json = OrderedJson::object();
    for (const CaptionField& field : captionFields(captions)) {
        const std::string name(formName(field.control));
        // isArray decides the form and not the number of texts, so a control array with a single
        // member would still be written as a list.
        if (field.isArray) {
            json[name] = std::vector<std::string>(field.texts.begin(), field.texts.end());
        } else {
            json[name] = field.texts.front();
        }
    }
    return json;
}

Ball ballFromJson(const JsonFields& fields, const BallBounds& bounds, std::int16_t channel) {
    Ball ball;
    ball.x = int16Field(fields, "x", -edgeMargin, bounds.width + edgeMargin);
    ball.y = int16Field(fields, "y", -edgeMargin, bounds.height + edgeMargin);
    ball.dx = velocityField(fields, "dx");
    ball.dy = velocityField(fields, "dy");
    ball.radius = int16Field(fields, "radius", 1, 500);
    ball.colour = static_cast<Colour>(fields.integer("colour", 0, largestColour));
    // The ranges of the signs, speeds and probe steps are a first sieve that gives a plain
    // message. checkDerivedFields then narrows each to the one value that fits the velocity.
    ball.signX = int16Field(fields, "signX", -1, 1);
    ball.signY = int16Field(fields, "signY", -1, 1);
    ball.speedX = int16Field(fields, "speedX", slowest, fastest);
    ball.speedY = int16Field(fields, "speedY", slowest, fastest);
    ball.probeStepX = int16Field(fields, "probeStepX", 1, fastest);
    ball.probeStepY = int16Field(fields, "probeStepY", 1, fastest);
    // With the same number as low and high, one value passes: the channel the caller expects at
    // this place in the list.
    ball.channel = int16Field(fields, "channel", channel, channel);
    ball.volume = int16Field(fields, "volume", 0, 127);
    ball.fadeStep = int16Field(fields, "fadeStep", -1, 1);
    ball.solo = int16Field(fields, "solo", 0, 1);
    // The full 16-bit range, so the note is limited by its type alone.
    ball.lastNote = int16Field(fields, "lastNote", INT16_MIN, INT16_MAX);
    ball.chordMode = int16Field(fields, "chordMode", 0, 1);
    ball.filled = int16Field(fields, "filled", 0, 1);
    ball.fillColour = static_cast<Colour>(fields.integer("fillColour", 0, largestColour));
    // Comes last because it compares fields that must all have been read by now.
    checkDerivedFields(fields, ball);
    return ball;
}

FormCaptions captionsFromJson(const JsonFields& fields) {
    FormCaptions captions;
    captions.command1 = fields.text("Command1", longestCaption);
    expectOneOf(fields.pathOf("Command1"), captions.command1, {"Start", "Stop"});
    captions.trans = fields.text("trans", longestCaption);
    captions.off = fields.text("off", longestCaption);
    captions.text3 = fields.text("Text3", longestCaption);
    captions.label2 = fields.text("Label2", longestCaption);
    readCaptionArray(fields, "option1", captions.option1);
    readCaptionArray(fields, "Inst", captions.inst);
    readCaptionArray(fields, "vol", captions.vol);
    readCaptionArray(fields, "Command3", captions.command3);
    readCaptionArray(fields, "Command7", captions.command7);
    // The arrays must be filled before this loop, which checks the captions of the three voices by
    // meaning, where the reads above checked type and length.
    for (std::size_t i = 0; i < 3; ++i) {
        expectProgram(fields.pathOf("Inst", i), captions.inst[i]);
        expectOneOf(fields.pathOf("Command3", i), captions.command3[i], {"Poly", "Solo"});
        expectOneOf(fields.pathOf("Command7", i), captions.command7[i], {"Note", "Chord"});
    }
    return captions;
}

} // namespace zumbrel
