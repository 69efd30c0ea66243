#pragma once

namespace zumbrel {

// Every position and size is in twips, at 15 to a logical pixel of the window.
inline constexpr int twipsPerPixel = 15;

} // namespace zumbrel
