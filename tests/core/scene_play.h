/*
 * Drives a form from a test, one chosen event at a time or as a random run. The press and click
 * helpers look a control up in the routing table and run its handler, and RandomPlayer sends its
 * own presses and clicks through them, while its ticks go straight to the form. One seeded engine
 * makes all its choices, so an added or reordered draw changes what follows for a given seed.
 */
#pragma once

#include "form/event_routes.h"
#include "form/form.h"
#include "form/layout.h"
#include "scene/scene_file.h"

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace zumbrel::fixture {

inline SceneGeometry geometryOf(const ZumbrelForm& form) {
    return sceneGeometry(form.playfield());
}

// Presses and clicks through the routing table, as the window sends them.
inline void press(ZumbrelForm& form, ControlId control, int index, Press at) {
    findRoute(control, ControlEvent::MouseDown)->run(form, index, at);
}

inline void click(ZumbrelForm& form, ControlId control, int index = 0) {
    findRoute(control, ControlEvent::Click)->run(form, index);
}

// A random mix of ticks and of the player's actions (all but "Bye bye"), the same for the same
// seed: presses fall anywhere on their control, with any button.
class RandomPlayer {
public:
    explicit RandomPlayer(std::uint32_t seed) : engine_(seed) {}

    void play(ZumbrelForm& form, int steps) {
        for (int step = 0; step < steps; ++step) {
            playOne(form);
        }
    }

private:
    void playOne(ZumbrelForm& form) {
        using enum ControlId;
        static constexpr ControlId pressed[] = {
            playfield, voiceSpeed, voiceInstrument, voiceInstrumentStep, voiceVolume,
            voiceFade, key,        offset,          conductorSpeed,      tempo};
        static constexpr ControlId clicked[] = {seed,       border, clear,         voiceSolo,
                                                voiceChord, scale,  conductorMode, offsetReset,
                                                silence,    intro,  start};
        // Both ends count: 0 to 5 tick, 6 and 7 press, 8 and 9 click. With the timer off or its
        // interval at 0, a tick choice does nothing yet still uses up a step.
        const int choice = pick(0, 9);
        if (choice < 6) {
            if (form.timer().enabled && form.timer().interval > 0) {
                form.tick();
            }
            return;
        }
        if (choice < 8) {
            const ControlId name = pressed[pick(0, std::size(pressed) - 1)];
            pressOn(form, name);
            return;
        }
        const ControlId name = clicked[pick(0, std::size(clicked) - 1)];
        const int members = findRoute(name, ControlEvent::Click)->members();
        click(form, name, members > 0 ? pick(0, members - 1) : 0);
    }

    void pressOn(ZumbrelForm& form, ControlId name) {
        const int members = findRoute(name, ControlEvent::MouseDown)->members();
        // A control without members is looked up in the layout as -1, but its handler is given
        // index 0.
        const int index = members > 0 ? pick(0, members - 1) : -1;
        const Rect& area = controlLayout(name, index).rect;
        static constexpr std::int16_t buttons[] = {leftButton, leftButton, rightButton,
                                                   middleButton};
        // Braces evaluate from left to right, which fixes the order of the three draws. The area
        // must be at least 1 wide and high: 0 - 1 would wrap to a huge upper bound.
        const Press at{buttons[pick(0, 3)], static_cast<float>(pick(0, area.width - 1)),
                       static_cast<float>(pick(0, area.height - 1))};
        press(form, name, std::max(index, 0), at);
    }

    int pick(std::size_t low, std::size_t high) {
        // Both bounds are inclusive. The standard leaves the distribution's algorithm open, so one
        // seed may play differently with another standard library.
        return static_cast<int>(std::uniform_int_distribution<std::size_t>(low, high)(engine_));
    }

    std::mt19937 engine_;
};

} // namespace zumbrel::fixture
