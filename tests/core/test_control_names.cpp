// The names of the controls: every control laid out has one, each name and each member's name
// leads back to its control, and the original form's names that stored files hold stay as
// they were written.
#include "form/control_names.h"
#include "form/event_routes.h"
#include "form/layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace zumbrel;

namespace {

TEST(ControlNames, EveryMemberLaidOutHasANameThatLeadsBackToIt) {
    std::set<std::string> seen;
    for (const ControlLayout& control : controlLayouts()) {
        const std::string name = controlName(control.id, control.index);
        const auto named = controlNamed(name);
        ASSERT_TRUE(named.has_value()) << name;
        EXPECT_EQ(named->id, control.id) << name;
        const bool perVoice = namesOf(control.id).members == MemberNaming::perVoice;
        EXPECT_EQ(named->member, perVoice ? control.index : -1) << name;
        // A member chosen by its index shares its control's name; every other name is one
        // control's alone.
        if (namesOf(control.id).members != MemberNaming::indexed) {
            EXPECT_TRUE(seen.insert(name).second) << name << " names two controls";
        }
    }
}

TEST(ControlNames, TheMembersOfEachVoiceAreNamedByTheVoicesNumber) {
    EXPECT_EQ(controlName(ControlId::voiceSpeed, 1), "voice 2 speed");
    EXPECT_EQ(controlName(ControlId::voiceInstrumentStep, 0), "voice 1 instrument step");
    EXPECT_EQ(controlName(ControlId::voiceSpeed), "voice speed");
    EXPECT_EQ(controlName(ControlId::scale, 3), "scale");
    for (const char* name : {"voice 0 speed", "voice 4 speed", "voice 12 speed", "voice speed",
                             "voice x speed", "voice 2 speedy", "Picture2", "scale 3", ""}) {
        EXPECT_FALSE(controlNamed(name).has_value()) << name;
    }
}

// Scene files, journals and script lines name the controls as the original form did: these
// names are read back from files written long ago and can never change.
TEST(ControlNames, TheStoredNamesAreTheOriginalFormsNames) {
    using enum ControlId;
    const std::pair<ControlId, const char*> stored[] = {
        {playfield, "Picture1"},
        {intro, "Label2"},
        {start, "Command1"},
        {clear, "Command2"},
        {border, "Command4"},
        {seed, "Command8"},
        {silence, "Command5"},
        {tempo, "Picture12"},
        {quit, "Command10"},
        {voiceSpeed, "Picture2"},
        {voiceInstrument, "Picture3"},
        {voiceInstrumentStep, "Inst"},
        {voiceVolume, "Picture4"},
        {voiceFade, "vol"},
        {voiceSolo, "Command3"},
        {voiceChord, "Command7"},
        {scale, "option1"},
        {key, "Picture5"},
        {offset, "Picture6"},
        {offsetReset, "Command9"},
        {conductorMode, "Command6"},
        {conductorSpeed, "Picture7"},
        {keyShown, "trans"},
        {offsetShown, "off"},
        {spareText, "Text3"},
    };
    for (const auto& [id, name] : stored) {
        EXPECT_EQ(formName(id), name) << controlName(id);
        EXPECT_EQ(controlOfFormName(name), id) << name;
    }
    EXPECT_FALSE(controlOfFormName("start").has_value());
    EXPECT_FALSE(controlOfFormName("Command99").has_value());
}

} // namespace
