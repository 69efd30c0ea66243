#pragma once

namespace zumbrel {

// FluidSynth reports through process-wide log functions. Only errors are shown (on stderr);
// warnings, information and debug output go nowhere.
void installFluidLogging();

// While one of these lives, errors are dropped too: probing audio drivers that cannot open is
// an expected outcome on a machine without sound, not something to report.
class QuietFluidErrors {
public:
    QuietFluidErrors();
    ~QuietFluidErrors();
    QuietFluidErrors(const QuietFluidErrors&) = delete;
    QuietFluidErrors& operator=(const QuietFluidErrors&) = delete;
};

} // namespace zumbrel
