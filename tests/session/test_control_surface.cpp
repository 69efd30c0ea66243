// The controls as a knob or a network message reaches them: a controller value on a bar is a
// press at its place, as the mouse would press there, and what the bar shows goes back as the
// controller value whose press gives it.
#include "session/control_surface.h"
#include "session/session.h"
#include "session/stepped_clock.h"
#include "support/recording_midi_backend.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zumbrel {
namespace {

class ControlSurfaceTest : public ::testing::Test {
protected:
    ControlSurfaceTest() { session.load(); }

    SteppedClock clock;
    RecordingMidiBackend midi;
    Session session{midi, ZUMBREL_DATA_DIR, clock.source()};
};

std::vector<ControlMember> bars() {
    std::vector<ControlMember> found;
    for (const OutsideControl& control : outsideControls()) {
        if (control.shape == ControlShape::bar) {
            found.push_back(control.control);
        }
    }
    return found;
}

TEST(OutsideControls, EveryControlThatTakesAPressIsNamedOnceAndFoundByItsName) {
    const std::vector<std::string> expected{"start",          "tempo",
                                            "voice 3 speed",  "voice 1 instrument",
                                            "voice 2 volume", "key",
                                            "offset",         "conductor speed",
                                            "scale major",    "conductor mode all",
                                            "seed",           "voice 1 instrument step",
                                            "voice 2 fade"};
    for (const std::string& name : expected) {
        const OutsideControl* control = outsideControlNamed(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(outsideControl(control->control), control) << name;
    }
    EXPECT_EQ(outsideControlNamed("playfield"), nullptr);
    EXPECT_EQ(outsideControlNamed("key shown"), nullptr);
    EXPECT_EQ(outsideControlNamed("quit"), nullptr);
    EXPECT_EQ(bars().size(), 3u * 3u + 4u);
    EXPECT_EQ(outsideControlNamed("scale major")->shape, ControlShape::toggle);
    EXPECT_EQ(outsideControlNamed("seed")->shape, ControlShape::button);
}

// Every controller value on every bar sets what barValueAt says, through the real handler;
// and the level sent back for the bar then is a controller value that sets the same.
TEST_F(ControlSurfaceTest, EachControllerValueSetsTheBarAsAPressThereAndComesBackAsALevel) {
    for (const ControlMember bar : bars()) {
        const std::string name = outsideControl(bar)->name;
        for (int value = 0; value <= 127; ++value) {
            session.apply(barAction(bar, value / 127.0));
            const double now = barValueNow(session.form(), bar);
            ASSERT_EQ(now, barValueAt(bar, value / 127.0)) << name << " at " << value;
            const std::optional<int> level = controlLevel(session.form(), bar);
            ASSERT_TRUE(level) << name;
            ASSERT_EQ(barValueAt(bar, *level / 127.0), now) << name << " at " << value;
        }
    }
}

TEST(BarEnds, ZeroIsTheLowEndAndTheTopIsReachedAsTheMouseReachesIt) {
    struct Case {
        std::string bar;
        double low;
        double high;
    };
    // The high ends are those of a press on the bar's last pixel inside its frame.
    const std::vector<Case> cases{
        {"voice 1 speed", 5.0, 119.0},
        {"voice 2 instrument", 0.0, 120.0},
        {"voice 3 volume", 0.0, 119.0},
        {"tempo", 300.0, 15.0},
        {"key", -11.0, 12.0},
        {"offset", -11.0, 12.0},
        {"conductor speed", 5.0, 119.0},
    };
    for (const Case& c : cases) {
        const ControlMember bar = outsideControlNamed(c.bar)->control;
        EXPECT_EQ(barValueAt(bar, 0.0), c.low) << c.bar;
        EXPECT_EQ(barValueAt(bar, 1.0), c.high) << c.bar;
    }
}

// A value in the bar's own unit: each one between the ends is set exactly, none beyond.
TEST_F(ControlSurfaceTest, EachValueInTheBarsRangeIsSetExactlyAndNoneBeyond) {
    for (const ControlMember bar : bars()) {
        const std::string name = outsideControl(bar)->name;
        const double low = std::min(barValueAt(bar, 0.0), barValueAt(bar, 1.0));
        const double high = std::max(barValueAt(bar, 0.0), barValueAt(bar, 1.0));
        for (double value = low; value <= high; value += 1.0) {
            const std::optional<double> position = barPositionOf(bar, value);
            ASSERT_TRUE(position) << name << " " << value;
            session.apply(barAction(bar, *position));
            ASSERT_EQ(barValueNow(session.form(), bar), value) << name;
        }
        EXPECT_FALSE(barPositionOf(bar, low - 1.0)) << name;
        EXPECT_FALSE(barPositionOf(bar, high + 1.0)) << name;
    }
}

TEST_F(ControlSurfaceTest, AToggleShowsItsStateAndAButtonNone) {
    const ControlMember start{ControlId::start, -1};
    EXPECT_EQ(controlLevel(session.form(), start), 0);
    session.apply(buttonAction(start));
    EXPECT_EQ(controlLevel(session.form(), start), 127);

    const ControlMember minor = outsideControlNamed("scale minor")->control;
    session.apply(buttonAction(minor));
    EXPECT_EQ(controlLevel(session.form(), minor), 127);
    EXPECT_EQ(controlLevel(session.form(), outsideControlNamed("scale major")->control), 0);

    const ControlMember solo = outsideControlNamed("voice 2 solo")->control;
    const std::optional<int> before = controlLevel(session.form(), solo);
    session.apply(buttonAction(solo));
    EXPECT_NE(controlLevel(session.form(), solo), before);

    EXPECT_FALSE(controlLevel(session.form(), outsideControlNamed("seed")->control));
}

// A button that takes presses rather than clicks is pressed with the left button.
TEST_F(ControlSurfaceTest, AButtonTakingPressesIsPressedWithTheLeftButton) {
    const ControlMember step = outsideControlNamed("voice 1 instrument step")->control;
    const std::string before = session.form().captions().inst[0];
    session.apply(buttonAction(step));
    EXPECT_EQ(std::stoi(session.form().captions().inst[0]), std::max(0, std::stoi(before) - 1));
}

} // namespace
} // namespace zumbrel
