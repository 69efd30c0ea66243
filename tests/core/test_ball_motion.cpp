/*
 * Checks how balls move, probe for obstacles, bounce and fade, one step at a time. Each motion
 * test sets up a ball with movingBall, steps it over a Playfield with stepVoice or stepConductor,
 * and compares the ball's fields and the callbacks recorded by RecordingEvents with values worked
 * out by hand. Obstacles are whatever has been drawn on the playfield, so a ball that others
 * should meet has to be drawn first. Two further tests cover the random source and the starting
 * position taken from it.
 */
#include "playfield/ball.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zumbrel;

namespace {

// Right and bottom edges of the laid-out raster (333 x 238 pixels) in twips.
constexpr int rasterRight = 4995;
// At 15 twips to the pixel, 333 x 15 = 4995 and 238 x 15 = 3570. The raster therefore ends short
// of the 5052 x 3624 that the tests pass to Playfield.
constexpr int rasterBottom = 3570;

// A copy of the ball's fields at the moment of the callback. The ball goes on changing within the
// same step, so a reference would show only its final state.
struct Bounce {
    std::string what; // "play", "hit-horizontal", "hit-vertical", "volume"
    std::int16_t dx;
    std::int16_t dy;
    std::int16_t signY;
    std::int16_t volume;
};

class RecordingEvents final : public BallEvents {
public:
    void playBounce(Ball& ball) override { record("play", ball); }
    void applyConductorHit(Ball& ball, Axis axis) override {
        record(axis == Axis::Horizontal ? "hit-horizontal" : "hit-vertical", ball);
    }
    void showVolume(const Ball& ball) override { record("volume", ball); }

    // All kinds of callback share one list, which keeps their order relative to each other.
    std::vector<Bounce> events;

private:
    void record(const char* what, const Ball& ball) {
        events.push_back({what, ball.dx, ball.dy, ball.signY, ball.volume});
    }
};

// Builds a ball without drawing it; the fade step keeps its default.
Ball movingBall(std::int16_t x, std::int16_t y, std::int16_t dx, std::int16_t dy) {
    Ball ball;
    ball.x = x;
    ball.y = y;
    ball.dx = dx;
    ball.dy = dy;
    ball.radius = 50;
    ball.colour = red;
    ball.fillColour = red;
    ball.filled = 1;
    ball.channel = 1;
    ball.volume = 90;
    // Speeds, probe steps and signs are derived from dx and dy, so these two calls must follow the
    // assignments above.
    updateSpeeds(ball);
    updateSigns(ball);
    return ball;
}

} // namespace

TEST(BallMotion, ProbeStrideFollowsTheSpeed) {
    struct Case {
        std::int16_t speed;
        std::int16_t stride;
    };
    // The stride is a sixth of the speed, with halves rounded to the even number: 9 / 6 = 1.5
    // gives 2, 15 / 6 = 2.5 also gives 2, and 27 / 6 = 4.5 gives 4.
    const Case cases[] = {{5, 1},  {8, 1},   {9, 2},    {15, 2},    {21, 4},
                          {27, 4}, {60, 10}, {125, 21}, {-125, 21}, {-9, 2}};
    for (const Case& c : cases) {
        Ball ball = movingBall(1000, 1000, c.speed, 7);
        EXPECT_EQ(ball.speedX, std::abs(c.speed)) << c.speed;
        EXPECT_EQ(ball.probeStepX, c.stride) << c.speed;
        EXPECT_EQ(ball.signX, c.speed < 0 ? -1 : 1) << c.speed;
        EXPECT_EQ(ball.probeStepY, 1);
    }
}

TEST(BallMotion, InitBallPlacesTheBallNearTheMiddleFromTwoDraws) {
    const Playfield playfield(5052.0f, 3624.0f);
    RandomSource random;
    // Replays the draws that initBall consumes, the first for x and the second for y.
    RandomSource sameSequence;
    Ball ball;
    initBall(ball, playfield, random, 50, green, 2, 90);
    EXPECT_EQ(random.drawCount(), 2u);
    const double rx = sameSequence.next();
    const double ry = sameSequence.next();
    // The start lies up to 500 twips right of and below the centre, 5052 / 2 = 2526 and 3624 / 2 =
    // 1812; a draw of 0.5 would give x = 2776.
    EXPECT_EQ(ball.x, static_cast<std::int16_t>(std::nearbyint(2526.0 + rx * 500.0)));
    EXPECT_EQ(ball.y, static_cast<std::int16_t>(std::nearbyint(1812.0 + ry * 500.0)));
    // The copy brings along x and y, already checked above; the fields assigned below are what the
    // final comparison tests.
    Ball expected = ball;
    expected.dx = expected.dy = 60;
    expected.radius = 50;
    expected.colour = expected.fillColour = green;
    expected.signX = expected.signY = 1;
    expected.speedX = expected.speedY = 60;
    expected.probeStepX = expected.probeStepY = 10;
    expected.channel = 2;
    expected.volume = 90;
    expected.fadeStep = expected.solo = expected.lastNote = expected.chordMode = 0;
    expected.filled = 1;
    EXPECT_EQ(ball, expected);
}

TEST(BallMotion, RandomSourceGivesTheSameSequenceEveryRunAndStaysBelowOne) {
    RandomSource first;
    RandomSource second;
    bool varied = false;
    float previous = -1.0f;
    for (int i = 0; i < 100000; ++i) {
        const float value = first.next();
        ASSERT_EQ(value, second.next());
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
        // The initial -1 keeps the first draw from counting as a change. Without this flag a
        // source that repeats one constant would pass.
        varied = varied || (previous >= 0.0f && value != previous);
        previous = value;
    }
    EXPECT_TRUE(varied);
}

// At speed 60 the farthest probe point lies 52 twips beyond the disc: the ball turns in the
// first tick in which the edge is within reach of it, before its disc touches the edge.
TEST(BallMotion, VoiceTurnsAtTheRightEdgeWhenTheFarthestProbeLeavesTheRaster) {
    // This is 4892, from where the farthest probe reads 4892 + 50 + 52 = 4994, the last twip
    // inside the raster. One twip further it reads 4995, which is outside.
    constexpr std::int16_t lastPositionWithoutHit = rasterRight - 1 - 52 - 50;
    struct Case {
        std::int16_t x;
        bool bounces;
    };
    for (const Case& c :
         {Case{lastPositionWithoutHit, false}, Case{lastPositionWithoutHit + 1, true}}) {
        Playfield playfield(5052.0f, 3624.0f);
        RecordingEvents events;
        Ball ball = movingBall(c.x, 1500, 60, 60);
        stepVoice(ball, playfield, events);
        EXPECT_EQ(events.events.size(), c.bounces ? 1u : 0u) << c.x;
        EXPECT_EQ(ball.dx, c.bounces ? -60 : 60) << c.x;
        EXPECT_EQ(ball.signX, c.bounces ? -1 : 1) << c.x;
        // The move uses the dx left by the bounce, in the same tick: 4893 - 60 = 4833, against
        // 4892 + 60 = 4952 without one.
        EXPECT_EQ(ball.x, c.x + ball.dx) << c.x;
        EXPECT_EQ(ball.y, 1560) << c.x;
        EXPECT_EQ(ball.speedX, 60) << "a reversal leaves the speed alone";
    }
}

TEST(BallMotion, CornerReversesBothAxesAndPlaysTwiceHorizontalFirst) {
    Playfield playfield(5052.0f, 3624.0f);
    RecordingEvents events;
    // At 100 twips from both edges, the reach of 50 + 52 = 102 passes the right and the bottom
    // edge in the same tick.
    Ball ball = movingBall(rasterRight - 100, rasterBottom - 100, 60, 60);
    stepVoice(ball, playfield, events);
    ASSERT_EQ(events.events.size(), 2u);
    // The horizontal bounce already sees the new dx and the old signY; the vertical one both.
    EXPECT_EQ(events.events[0].dx, -60);
    EXPECT_EQ(events.events[0].signY, 1);
    EXPECT_EQ(events.events[1].dy, -60);
    EXPECT_EQ(events.events[1].signY, -1);
    EXPECT_EQ(ball.x, rasterRight - 160);
    EXPECT_EQ(ball.y, rasterBottom - 160);
}

TEST(BallMotion, ConductorHitsNameTheirAxisAndPlayNothing) {
    Playfield playfield(5052.0f, 3624.0f);
    RecordingEvents events;
    // The disc's edge is 4 twips from the left and top edges, so both axes turn at once.
    Ball conductor = movingBall(54, 54, -7, -7);
    stepConductor(conductor, playfield, events);
    ASSERT_EQ(events.events.size(), 2u);
    EXPECT_EQ(events.events[0].what, "hit-horizontal");
    EXPECT_EQ(events.events[1].what, "hit-vertical");
    // The recorder leaves the ball alone, so the reversal comes from stepConductor itself: 54 + 7
    // = 61.
    EXPECT_EQ(conductor.x, 61);
    EXPECT_EQ(conductor.y, 61);
}

TEST(BallMotion, BallNeverBouncesOffItsOwnDisc) {
    Playfield playfield(5052.0f, 3624.0f);
    RecordingEvents events;
    Ball ball = movingBall(2526, 1812, 7, 7); // the nearest probe point lies over its own disc
    // Puts the disc on the raster before the first step, so that the probes could mistake it for
    // an obstacle.
    drawBall(ball, playfield);
    for (int tick = 0; tick < 20; ++tick) {
        stepVoice(ball, playfield, events);
    }
    EXPECT_TRUE(events.events.empty());
    EXPECT_EQ(ball.x, 2526 + 140);
    EXPECT_EQ(playfield.readPoint(ball.x, ball.y), red);
    // After 20 ticks the centre is 140 twips away on each axis, far more than the radius, so the
    // new disc cannot cover this point.
    EXPECT_EQ(playfield.readPoint(2526.0f, 1812.0f), 0) << "the old disc is erased";
}

TEST(BallMotion, BallsAreObstaclesToEachOther) {
    Playfield playfield(5052.0f, 3624.0f);
    RecordingEvents events;
    Ball standing = movingBall(2300, 1500, 60, 60);
    drawBall(standing, playfield);
    // The gap between the discs is 150 - 50 - 50 = 50 twips, within the 52 that the farthest probe
    // reaches. The small dy keeps the vertical probes clear, hence a single event.
    Ball moving = movingBall(2300 - 150, 1500, 60, 7);
    stepVoice(moving, playfield, events);
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_EQ(moving.dx, -60);
}

// An obstacle met off the two centre lines is not seen: the disc overlaps it.
TEST(BallMotion, ProbesReadOnlyTheCentreLines) {
    Playfield playfield(5052.0f, 3624.0f);
    // The probes reach 2102 along y = 1500 and 1602 along x = 2000, and both lines miss the box.
    // After the step the centre is at 2060, 1560, about 42 twips from the box's corner and so less
    // than the radius.
    playfield.drawFilledBox(2090.0f, 1590.0f, 2300.0f, 1800.0f, white);
    RecordingEvents events;
    Ball ball = movingBall(2000, 1500, 60, 60);
    stepVoice(ball, playfield, events);
    EXPECT_TRUE(events.events.empty());
}

TEST(BallMotion, FadeEndsAtZeroAndAt127) {
    struct Case {
        std::int16_t volume;
        std::int16_t fadeStep;
        std::vector<std::int16_t> volumes;   // after each tick
        std::vector<std::int16_t> fadeSteps; // after each tick
    };
    // The step is subtracted, so a negative one fades up. Going down, the fade stops only on the
    // tick after 0 is reached; going up, it stops on the very tick that reaches 127.
    const Case cases[] = {
        {1, 1, {0, 0, 0}, {1, 0, 0}},
        {126, -1, {127, 127}, {0, 0}},
        {90, 1, {89, 88}, {1, 1}},
    };
    for (const Case& c : cases) {
        Playfield playfield(5052.0f, 3624.0f);
        RecordingEvents events;
        // Slow and far from the edges, the ball cannot bounce in these few ticks, so every
        // recorded event is a volume update.
        Ball ball = movingBall(200, 200, 7, 7);
        ball.volume = c.volume;
        ball.fadeStep = c.fadeStep;
        std::size_t labelUpdates = 0;
        for (std::size_t tick = 0; tick < c.volumes.size(); ++tick) {
            stepVoice(ball, playfield, events);
            EXPECT_EQ(ball.volume, c.volumes[tick]) << c.volume << " tick " << tick;
            EXPECT_EQ(ball.fadeStep, c.fadeSteps[tick]) << c.volume << " tick " << tick;
            // A fade runs in a tick if the step left by the tick before was not 0; each case
            // starts with a non-zero one. The first case thus expects two updates in three ticks,
            // the second being the one that ends the fade.
            const bool fadeRan = tick == 0 || c.fadeSteps[tick - 1] != 0;
            labelUpdates += fadeRan ? 1 : 0;
            EXPECT_EQ(events.events.size(), labelUpdates) << c.volume << " tick " << tick;
            if (fadeRan) {
                EXPECT_EQ(events.events.back().volume, c.volumes[tick]);
            }
        }
    }
}
