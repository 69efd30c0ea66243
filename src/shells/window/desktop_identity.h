#pragma once

namespace zumbrel {

// Makes the running application known to the desktop as Zumbrel: the window class that the
// desktop entry's StartupWMClass names, the desktop entry's file name, and the toy's icon.
// Call once, after the application object exists.
void presentAsDesktopApplication();

} // namespace zumbrel
