#include "form/captions.h"

#include <charconv>

namespace zumbrel {

namespace {

CaptionField single(std::string_view control, const std::string& text) {
    return {control, false, std::span<const std::string>(&text, 1)};
}

CaptionField members(std::string_view control, std::span<const std::string> texts) {
    return {control, true, texts};
}

} // namespace

int readInstrumentCaption(const std::string& caption) {
    const std::size_t start = caption.find_first_not_of(' ');
    int value = 0;
    if (start != std::string::npos) {
        std::from_chars(caption.data() + start, caption.data() + caption.size(), value);
    }
    return value;
}

std::array<CaptionField, 10> captionFields(const FormCaptions& captions) {
    return {single("Command1", captions.command1),
            single("trans", captions.trans),
            single("off", captions.off),
            single("Text3", captions.text3),
            single("Label2", captions.label2),
            members("option1", captions.option1),
            members("Inst", captions.inst),
            members("vol", captions.vol),
            members("Command3", captions.command3),
            members("Command7", captions.command7)};
}

} // namespace zumbrel
