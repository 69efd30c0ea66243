// Saving and opening a scene file, for fields of growing detail: the field after start-up,
// one Seed, and a field painted over with blocks and erase boxes everywhere ("noise"), and,
// as the bound that no run-length text can beat, every pixel of its own random colour. Each
// reports the file's size; a tick is the baseline measured in the same run.
#include "form/form.h"
#include "scene/scene_file.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <unistd.h>

using namespace zumbrel;

namespace {

class NoHost final : public FormHost {
public:
    void endProgram() override {}
};

enum class Field { Empty, Seeded, Noise, PixelNoise };

struct PaintedForm {
    NullMidiBackend midi;
    NoHost host;
    ZumbrelForm form{midi, host, ZUMBREL_DATA_DIR};

    explicit PaintedForm(Field field) {
        form.load();
        form.toggleRunning();
        form.tick(); // the balls are drawn; blocks are laid over what lies there from now on
        std::mt19937 places(12345);
        std::uniform_real_distribution<float> x(0.0f, form.playfield().width());
        std::uniform_real_distribution<float> y(0.0f, form.playfield().height());
        switch (field) {
        case Field::Empty:
            break;
        case Field::Seeded:
            form.scatterBlocks();
            break;
        case Field::Noise:
            for (int i = 0; i < 2000; ++i) {
                form.drawOrErase({i % 5 == 4 ? rightButton : leftButton, x(places), y(places)});
            }
            break;
        case Field::PixelNoise: {
            SceneState scene = form.scene();
            std::uniform_int_distribution<Colour> colour(0, 0xFFFFFF);
            for (Colour& pixel : scene.pixels) {
                pixel = colour(places);
            }
            form.restoreScene(scene);
            break;
        }
        }
    }
};

std::filesystem::path benchFile() {
    return std::filesystem::temp_directory_path() /
           ("zumbrel-bench-" + std::to_string(::getpid()) + ".zumbrel");
}

void saveScene(benchmark::State& state, Field field) {
    const PaintedForm painted(field);
    const auto file = benchFile();
    for (auto _ : state) {
        if (!writeSceneFile(file, painted.form.scene()).empty()) {
            state.SkipWithError("cannot write the scene");
            break;
        }
    }
    state.counters["kB"] = static_cast<double>(std::filesystem::file_size(file)) / 1000.0;
    std::filesystem::remove(file);
}

void openScene(benchmark::State& state, Field field) {
    PaintedForm painted(field);
    const auto file = benchFile();
    writeSceneFile(file, painted.form.scene());
    const SceneGeometry geometry = sceneGeometry(painted.form.playfield());
    for (auto _ : state) {
        painted.form.openScene(readSceneFile(file, geometry));
    }
    state.counters["kB"] = static_cast<double>(std::filesystem::file_size(file)) / 1000.0;
    std::filesystem::remove(file);
}

void tickBaseline(benchmark::State& state) {
    PaintedForm painted(Field::Seeded);
    for (auto _ : state) {
        painted.form.tick();
    }
}

} // namespace

BENCHMARK(tickBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(saveScene, empty, Field::Empty)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openScene, empty, Field::Empty)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(saveScene, seeded, Field::Seeded)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openScene, seeded, Field::Seeded)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(saveScene, noise, Field::Noise)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openScene, noise, Field::Noise)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(saveScene, pixelNoise, Field::PixelNoise)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openScene, pixelNoise, Field::PixelNoise)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
