/*
 * Lists the form's captions by control and reads instrument captions back as numbers. The list
 * holds views and copies no text, so the FormCaptions passed in must outlive it.
 */
#include "form/captions.h"

#include <charconv>

namespace zumbrel {

namespace {

CaptionField sole(ControlId control, const std::string& text) {
    // The span points at the string itself, so `text` must not be a temporary.
    return {control, false, std::span<const std::string>(&text, 1)};
}

CaptionField members(ControlId control, std::span<const std::string> texts) {
    return {control, true, texts};
}

} // namespace

int readInstrumentCaption(const std::string& caption) {
    const std::size_t start = caption.find_first_not_of(' ');
    // from_chars leaves this 0 when it finds no number, and it stops at the first non-digit: "
    // 12x" gives 12.
    int value = 0;
    if (start != std::string::npos) {
        std::from_chars(caption.data() + start, caption.data() + caption.size(), value);
    }
    return value;
}

std::array<CaptionField, 10> captionFields(const FormCaptions& captions) {
    using enum ControlId;
    // Another caption needs the array's size raised here and in the header.
    return {sole(start, captions.command1),
            sole(keyShown, captions.trans),
            sole(offsetShown, captions.off),
            sole(spareText, captions.text3),
            sole(intro, captions.label2),
            members(scale, captions.option1),
            members(voiceInstrumentStep, captions.inst),
            members(voiceFade, captions.vol),
            members(voiceSolo, captions.command3),
            members(voiceChord, captions.command7)};
}

} // namespace zumbrel
