/*
 * Moves balls across the playfield and uses its drawn pixels as the collision map. A step erases
 * the disc, reads points ahead of it on both axes, reverses the direction that met something,
 * moves and redraws. Voices and the conductor share that step and differ in the event a hit
 * raises; only voices fade. The speeds, probe steps and signs are derived from dx and dy and must
 * be kept in line with them.
 */
#include "playfield/ball.h"

#include "playfield/number_rules.h"

#include <cstdlib>

namespace zumbrel {

void initBall(Ball& ball, const Playfield& playfield, RandomSource& random, std::int16_t radius,
              Colour colour, std::int16_t channel, std::int16_t volume) {
    // The draw for x comes before the one for y; swapping them would change the start places for a
    // given random sequence. With a width of 6000 and a draw of 0.5, x is 3000 + 250 = 3250.
    const double rx = random.next();
    ball.x = roundToInt16(static_cast<double>(playfield.width()) / 2.0 + rx * 500.0);
    const double ry = random.next();
    ball.y = roundToInt16(static_cast<double>(playfield.height()) / 2.0 + ry * 500.0);
    ball.dx = 60;
    ball.dy = 60;
    ball.radius = radius;
    ball.colour = colour;
    ball.channel = channel;
    ball.volume = volume;
    ball.fadeStep = 0;
    ball.solo = 0;
    ball.chordMode = 0;
    updateSpeeds(ball);
    updateSigns(ball);
    ball.fillColour = colour;
    ball.filled = 1;
}

void updateSpeeds(Ball& ball) {
    ball.speedX = toInt16(std::abs(ball.dx));
    ball.speedY = toInt16(std::abs(ball.dy));
    // A sixth of the speed between probe points: speed 60 gives a step of 10.
    ball.probeStepX = roundToInt16(ball.speedX / 6.0);
    ball.probeStepY = roundToInt16(ball.speedY / 6.0);
}

void updateSigns(Ball& ball) {
    ball.signX = toInt16(ball.dx / std::abs(ball.dx));
    ball.signY = toInt16(ball.dy / std::abs(ball.dy));
}

namespace {

// Reads points along one centre line ahead of the disc, from 2 twips beyond its edge up to
// `speed` twips beyond it. Every point is read, also after a hit.
template <typename PointAt>
bool probeAhead(const Playfield& playfield, int speed, int stride, PointAt pointAt) {
    bool hit = false;
    // At speed 60 and stride 10 the points lie 2, 12, 22, 32, 42 and 52 twips beyond the edge.
    for (int i = 2; i <= speed; i += stride) {
        const auto [px, py] = pointAt(i);
        if (playfield.readPoint(px, py) != backgroundColour) {
            hit = true;
        }
    }
    return hit;
}

} // namespace

bool probeHorizontal(const Ball& ball, const Playfield& playfield) {
    return probeAhead(playfield, ball.speedX, ball.probeStepX, [&](int i) {
        // The sign turns the distance towards the travel direction: x 1000, radius 100 and sign -1
        // put the first point at 1000 - 102 = 898.
        return std::pair{static_cast<float>(ball.x + (i + ball.radius) * ball.signX),
                         static_cast<float>(ball.y)};
    });
}

bool probeVertical(const Ball& ball, const Playfield& playfield) {
    return probeAhead(playfield, ball.speedY, ball.probeStepY, [&](int i) {
        return std::pair{static_cast<float>(ball.x),
                         static_cast<float>(ball.y + (i + ball.radius) * ball.signY)};
    });
}

void drawBall(const Ball& ball, Playfield& playfield) {
    playfield.setFillStyle(FillStyle::Solid);
    playfield.setFillColour(ball.filled != 0 ? ball.fillColour : 0);
    playfield.drawCircle(ball.x, ball.y, ball.radius, ball.colour);
    // Drawing leaves the style transparent, which the unfilled branch of eraseBall() relies on to
    // paint over the outline alone.
    playfield.setFillStyle(FillStyle::Transparent);
}

void eraseBall(const Ball& ball, Playfield& playfield) {
    if (ball.filled != 0) {
        playfield.setFillStyle(FillStyle::Solid);
        playfield.setFillColour(0);
        playfield.drawCircle(ball.x, ball.y, ball.radius, backgroundColour);
        playfield.setFillStyle(FillStyle::Transparent);
    } else {
        playfield.drawCircle(ball.x, ball.y, ball.radius, backgroundColour);
    }
}

namespace {

void moveAndBounce(Ball& ball, Playfield& playfield, const auto& onHit) {
    // Must come first, while x and y still say where the disc was drawn.
    eraseBall(ball, playfield);
    if (probeHorizontal(ball, playfield)) {
        ball.dx = toInt16(-ball.dx);
        // The sign turns together with dx; speedX and probeStepX depend only on the size of dx and
        // stay valid.
        ball.signX = toInt16(-ball.signX);
        onHit(Axis::Horizontal);
    }
    // Tested independently of the first axis, so a corner can reverse both directions and report
    // two hits in one step.
    if (probeVertical(ball, playfield)) {
        ball.dy = toInt16(-ball.dy);
        ball.signY = toInt16(-ball.signY);
        onHit(Axis::Vertical);
    }
    ball.x = toInt16(ball.x + ball.dx);
    ball.y = toInt16(ball.y + ball.dy);
    drawBall(ball, playfield);
}

void advanceFade(Ball& ball, BallEvents& events) {
    if (ball.fadeStep == 0) {
        return;
    }
    // A positive step fades down and a negative one up. Volume 5 with step 10 gives -5, which
    // becomes 0 and ends the fade; 120 with step -8 gives 128, which becomes 127.
    ball.volume = toInt16(ball.volume - ball.fadeStep);
    if (ball.volume < 0) {
        ball.fadeStep = 0;
        ball.volume = 0;
    }
    if (ball.volume > 126) {
        ball.fadeStep = 0;
        ball.volume = 127;
    }
    events.showVolume(ball);
}

} // namespace

void stepVoice(Ball& ball, Playfield& playfield, BallEvents& events) {
    // The bounce is played before the fade advances, so it sounds at the volume from before this
    // step.
    moveAndBounce(ball, playfield, [&](Axis) { events.playBounce(ball); });
    advanceFade(ball, events);
}

void stepConductor(Ball& ball, Playfield& playfield, BallEvents& events) {
    moveAndBounce(ball, playfield, [&](Axis axis) { events.applyConductorHit(ball, axis); });
}

void setBallSpeed(Ball& ball, float speed) {
    // The old signs keep the direction for a positive speed: 90 with signX -1 gives dx -90, then
    // speedX 90 and probeStepX 15.
    ball.dx = roundToInt16(speed * ball.signX);
    ball.dy = roundToInt16(speed * ball.signY);
    updateSpeeds(ball);
    updateSigns(ball);
}

} // namespace zumbrel
