#pragma once

namespace zumbrel {

inline constexpr const char* noDisplayMessage =
    "no display: set DISPLAY or run under a desktop session";

// Whether the environment names a display the window could go to: an X display, a Wayland
// display, or a platform chosen explicitly through QT_QPA_PLATFORM.
bool displayAvailable();

// From here until endDisplayWatch(), a fatal toolkit message (a named display that cannot be
// reached) ends the program with status 1 and the no-display line instead of an abort.
void reportUnreachableDisplay();
void endDisplayWatch();

} // namespace zumbrel
