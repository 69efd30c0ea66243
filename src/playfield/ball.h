#pragma once

#include "playfield/colour.h"
#include "playfield/playfield.h"
#include "playfield/random_source.h"

#include <cstdint>

namespace zumbrel {

// One moving ball. A plain record; routines take it by reference and change it in place.
struct Ball {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t dx = 0;
    std::int16_t dy = 0;
    std::int16_t radius = 0;
    Colour colour = 0;
    std::int16_t signX = 0;
    std::int16_t signY = 0;
    std::int16_t speedX = 0;
    std::int16_t speedY = 0;
    std::int16_t probeStepX = 0;
    std::int16_t probeStepY = 0;
    std::int16_t channel = 0;
    std::int16_t volume = 0;
    std::int16_t fadeStep = 0; // 0 idle, +1 fading down, -1 fading up
    std::int16_t solo = 0;     // 1 Solo, 0 Poly
    std::int16_t lastNote = 0;
    std::int16_t chordMode = 0; // 1 Chord, 0 Note
    std::int16_t filled = 0;
    Colour fillColour = 0;

    bool operator==(const Ball&) const = default;
};

enum class Axis { Horizontal, Vertical };

// What a ball step hands to the rest of the program: the sound of a voice bounce, the effect
// of a conductor hit, and the volume shown while a fade runs.
class BallEvents {
public:
    virtual ~BallEvents() = default;
    virtual void playBounce(Ball& ball) = 0;
    virtual void applyConductorHit(Ball& ball, Axis axis) = 0;
    virtual void showVolume(const Ball& ball) = 0;
};

void initBall(Ball& ball, const Playfield& playfield, RandomSource& random, std::int16_t radius,
              Colour colour, std::int16_t channel, std::int16_t volume);
void updateSpeeds(Ball& ball);
void updateSigns(Ball& ball);

bool probeHorizontal(const Ball& ball, const Playfield& playfield);
bool probeVertical(const Ball& ball, const Playfield& playfield);

void drawBall(const Ball& ball, Playfield& playfield);
void eraseBall(const Ball& ball, Playfield& playfield);

void stepVoice(Ball& ball, Playfield& playfield, BallEvents& events);
void stepConductor(Ball& ball, Playfield& playfield, BallEvents& events);

// Gives a ball the same speed on both axes, keeping its direction (the speed bars).
void setBallSpeed(Ball& ball, float speed);

} // namespace zumbrel
