// The live synthesiser driven block by block as a render thread drives it: what happens to
// messages while it loads, and when a program change may reach the playing engine.
#include "audio/live_synth.h"
#include "music/midi_out.h"
#include "synth_rendering.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace zumbrel {
namespace {

using namespace std::chrono_literals;
using testing::rms;
using testing::StereoBuffer;

constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr int second = 187 * block; // near enough
constexpr std::int16_t drawbarOrgan = 16;
constexpr std::int16_t strings = 48;

class LiveSynthTest : public ::testing::Test {
protected:
    // One block with the given messages at its start, each prepared for as the sending
    // side does.
    StereoBuffer renderBlock(const std::vector<std::uint32_t>& words = {}) {
        StereoBuffer out{std::vector<float>(block), std::vector<float>(block)};
        synth.beginBlock();
        for (std::uint32_t word : words) {
            synth.prepareFor(word);
            synth.play(word);
        }
        synth.render(out.left.data(), out.right.data(), block);
        synth.endBlock();
        return out;
    }

    StereoBuffer renderSecond(const std::vector<std::uint32_t>& words = {}) {
        StereoBuffer all;
        for (int done = 0; done < second; done += block) {
            const StereoBuffer part = renderBlock(done == 0 ? words : std::vector<std::uint32_t>{});
            all.left.insert(all.left.end(), part.left.begin(), part.left.end());
            all.right.insert(all.right.end(), part.right.begin(), part.right.end());
        }
        return all;
    }

    // Both waits allow for a machine busy with other work: they end as soon as the loading has.
    void load() {
        synth.startLoading(rate, [](bool) {});
        for (int i = 0; i < 3000 && !synth.loadFinished(); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(synth.sounds());
    }

    bool waitUntilReady(std::uint32_t programChange) {
        for (int i = 0; i < 3000 && !synth.programReady(programChange); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        return synth.programReady(programChange);
    }

    // A program change prepared for as the sending side does, and waited for.
    void prepare(std::uint32_t programChange) {
        synth.prepareFor(programChange);
        ASSERT_TRUE(waitUntilReady(programChange));
    }

    LiveSynth synth{testing::testSoundFont};
};

// The same notes on an engine that has every instrument in at once.
StereoBuffer reference(const std::vector<std::uint32_t>& words) {
    SynthEngine engine(rate);
    EXPECT_TRUE(engine.loadSoundFont(testing::testSoundFont));
    for (std::uint32_t word : words) {
        engine.play(word);
    }
    StereoBuffer out{std::vector<float>(second), std::vector<float>(second)};
    engine.render(out.left.data(), out.right.data(), second);
    return out;
}

double differenceOf(const StereoBuffer& a, const StereoBuffer& b) {
    StereoBuffer difference = a;
    for (std::size_t i = 0; i < difference.left.size(); ++i) {
        difference.left[i] -= b.left[i];
        difference.right[i] -= b.right[i];
    }
    return rms(difference);
}

TEST_F(LiveSynthTest, DropsNotesWhileLoadingButKeepsEachChannelsInstrument) {
    const std::uint32_t toOrgan = MidiOut::packProgramChange(drawbarOrgan, 1);
    const StereoBuffer loading =
        renderBlock({toOrgan, MidiOut::packController(7, 100, 1), MidiOut::packNote(60, 1, 90, 0)});
    EXPECT_EQ(rms(loading), 0.0);
    EXPECT_EQ(synth.counters().unheardNotes, 1U);
    load();
    ASSERT_TRUE(waitUntilReady(toOrgan));
    const StereoBuffer heard = renderSecond({MidiOut::packNote(64, 1, 90, 0)});
    const StereoBuffer organ =
        reference({toOrgan, MidiOut::packController(7, 100, 1), MidiOut::packNote(64, 1, 90, 0)});
    EXPECT_GT(rms(heard), testing::audibleFloor);
    EXPECT_LT(differenceOf(heard, organ), rms(organ) * 0.01)
        << "the organ chosen while loading, and only the note sent since";
}

// Until its instrument is in, a program change waits and the channel keeps its instrument.
TEST_F(LiveSynthTest, AProgramChangeWaitsUntilItsInstrumentIsIn) {
    load();
    const std::uint32_t toStrings = MidiOut::packProgramChange(strings, 2);
    const std::uint32_t note = MidiOut::packNote(60, 2, 90, 0);
    // Played without being prepared for, as if the loading thread had not come round to it.
    synth.beginBlock();
    synth.play(toStrings);
    synth.endBlock();
    const StereoBuffer before = renderSecond({note});
    const StereoBuffer piano = reference({note});
    EXPECT_LT(differenceOf(before, piano), rms(piano) * 0.01);
    renderBlock({MidiOut::packController(120, 0, 2)});
    renderSecond();

    synth.prepareFor(toStrings);
    ASSERT_TRUE(waitUntilReady(toStrings));
    // The waiting program change plays now, before the block's notes.
    const StereoBuffer after = renderSecond({note});
    const StereoBuffer stringsHeard = reference({toStrings, note});
    EXPECT_LT(differenceOf(after, stringsHeard), rms(stringsHeard) * 0.01);
}

TEST_F(LiveSynthTest, PreparesTheInstrumentsOneClickAwayToo) {
    load();
    EXPECT_FALSE(synth.programReady(MidiOut::packProgramChange(strings + 1, 1)));
    prepare(MidiOut::packProgramChange(strings, 1));
    EXPECT_TRUE(waitUntilReady(MidiOut::packProgramChange(strings - 1, 1)));
    EXPECT_TRUE(waitUntilReady(MidiOut::packProgramChange(strings + 1, 1)));
    EXPECT_FALSE(synth.programReady(MidiOut::packProgramChange(strings + 2, 1)));
    // The start instrument's neighbour and the drum channel's kit come by themselves.
    EXPECT_TRUE(waitUntilReady(MidiOut::packProgramChange(1, 1)));
    EXPECT_TRUE(waitUntilReady(MidiOut::packProgramChange(0, ProgramChoice::drumChannel)));
}

TEST(LiveSynthWithoutSoundFont, SaysSoOnceAndStaysSilent) {
    LiveSynth synth("/nonexistent/zumbrel.sf2");
    ::testing::internal::CaptureStderr();
    synth.startLoading(rate, [](bool) {});
    for (int i = 0; i < 500 && !synth.loadFinished(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "cannot load the SoundFont '/nonexistent/zumbrel.sf2': playing silently\n");
    EXPECT_FALSE(synth.sounds());
    std::vector<float> left(block), right(block);
    synth.beginBlock();
    synth.play(MidiOut::packNote(60, 1, 90, 0));
    synth.render(left.data(), right.data(), block);
    synth.endBlock();
    EXPECT_EQ(left, std::vector<float>(block));
}

} // namespace
} // namespace zumbrel
