/*
 * Wraps one FluidSynth synthesiser: it finds and loads a SoundFont, turns packed MIDI words into
 * FluidSynth calls and renders stereo float frames. Settings, synth and SoundFont id live in
 * `Impl`, and a missing synth or SoundFont makes the methods do nothing or report failure.
 * SoundFont files are read through callbacks that carry a cancel flag, handed over by a
 * thread-local variable because FluidSynth's open callback takes nothing but a name. A SoundFont
 * has to be loaded before presets can be pinned or selected. The free functions at the end list
 * default SoundFonts and check a file without loading it.
 */
#include "audio/synth_engine.h"

#include "audio/fluid_log.h"
#include "base/midi_bytes.h"
#include "music/midi_backend.h"

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <fluidsynth.h>

namespace zumbrel {

struct SynthEngine::Impl {
    fluid_settings_t* settings = nullptr;
    // Stays null when FluidSynth cannot create the synth. A SoundFont id is only ever stored with
    // a synth present, so `soundFontLoaded()` also proves that this is not null.
    fluid_synth_t* synth = nullptr;
    double sampleRate = 44100.0;
    // FLUID_FAILED doubles as the mark for "no SoundFont loaded".
    int soundFontId = FLUID_FAILED;
    std::string soundFontPath;
};

namespace {

// The chorus is off: it piles held chords up far above full scale. Without it the gain can be
// raised until the default scene is comfortably loud; the renderer's limiter catches the
// chords that would still clip.
constexpr double outputGain = 1.9;
constexpr int capIpcLock = 14; // CAP_IPC_LOCK in the capability masks of /proc

bool isReadableFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

std::string configuredSoundFont(fluid_settings_t* settings) {
    char* value = nullptr;
    std::string path;
    // FluidSynth hands out its own copy of the string, which is copied again into `path` and must
    // then go back through `fluid_free`.
    if (fluid_settings_dupstr(settings, "synth.default-soundfont", &value) == FLUID_OK &&
        value != nullptr) {
        path = value;
    }
    fluid_free(value);
    return path;
}

// FluidSynth reads SoundFonts through these, so that a read can be refused once the flag of
// the thread that opened the file is set: a load then ends at its next sample.
thread_local const std::atomic<bool>* cancelOfThisThread = nullptr;

// The handle FluidSynth gets for an open file. The flag is copied from the thread at opening, so
// later reads obey it even if the thread's own setting has changed; the flag must therefore
// outlive the open file.
struct CancellableFile {
    std::FILE* file = nullptr;
    const std::atomic<bool>* cancel = nullptr;
};

void* openSoundFontFile(const char* name) {
    std::FILE* file = std::fopen(name, "rb");
    // A null handle tells FluidSynth that the file could not be opened. Otherwise the handle
    // belongs to FluidSynth until `closeSoundFontFile` deletes it.
    return file == nullptr ? nullptr : new CancellableFile{file, cancelOfThisThread};
}

int readSoundFontFile(void* buffer, fluid_long_long_t count, void* handle) {
    auto* file = static_cast<CancellableFile*>(handle);
    if (file->cancel != nullptr && file->cancel->load(std::memory_order_relaxed)) {
        return FLUID_FAILED;
    }
    // The whole request is read as one item of `count` bytes, so a read cut short by the end of
    // the file gives 0 items and counts as a failure.
    return std::fread(buffer, static_cast<std::size_t>(count), 1, file->file) == 1 ? FLUID_OK
                                                                                   : FLUID_FAILED;
}

int seekSoundFontFile(void* handle, fluid_long_long_t offset, int origin) {
    return fseeko(static_cast<CancellableFile*>(handle)->file, static_cast<off_t>(offset),
                  origin) == 0
               ? FLUID_OK
               : FLUID_FAILED;
}

fluid_long_long_t tellSoundFontFile(void* handle) {
    return ftello(static_cast<CancellableFile*>(handle)->file);
}

int closeSoundFontFile(void* handle) {
    auto* file = static_cast<CancellableFile*>(handle);
    std::fclose(file->file);
    delete file;
    return FLUID_OK;
}

// Sets the calling thread's cancel flag for the files opened meanwhile.
class CancelScope {
public:
    // The former flag is remembered and put back at the end of the scope, so scopes can nest and a
    // flag never leaks into a later load on the same thread.
    explicit CancelScope(const std::atomic<bool>* cancel) : previous_(cancelOfThisThread) {
        cancelOfThisThread = cancel;
    }
    ~CancelScope() { cancelOfThisThread = previous_; }
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    const std::atomic<bool>* previous_;
};

bool hasCapability(int capability) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("CapEff:", 0) == 0) {
            // The text after the 7 characters of "CapEff:" is a hexadecimal mask with one bit per
            // capability. For capability 14, a mask of 4000 shifted right by 14 leaves 1, so the
            // capability is held.
            return ((std::stoull(line.substr(7), nullptr, 16) >> capability) & 1U) != 0;
        }
    }
    return false;
}

} // namespace

bool memoryLockingSucceeds() {
    rlimit limit{};
    // Either is enough: an unlimited soft limit or the capability that overrides the limit. /proc
    // is read only when the limit does not settle it.
    return (getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY) ||
           hasCapability(capIpcLock);
}

SynthEngine::SynthEngine(double sampleRate, int polyphony) : impl_(std::make_unique<Impl>()) {
    installFluidLogging();
    impl_->sampleRate = sampleRate;
    impl_->settings = new_fluid_settings();
    // The settings must be complete before `new_fluid_synth`, which builds the synth from them.
    // The loader below is given the same settings, so it also follows dynamic sample loading.
    fluid_settings_setnum(impl_->settings, "synth.sample-rate", sampleRate);
    fluid_settings_setnum(impl_->settings, "synth.gain", outputGain);
    fluid_settings_setint(impl_->settings, "synth.chorus.active", 0);
    fluid_settings_setint(impl_->settings, "synth.polyphony", polyphony);
    fluid_settings_setint(impl_->settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(impl_->settings, "synth.lock-memory", memoryLockingSucceeds() ? 1 : 0);
    impl_->synth = new_fluid_synth(impl_->settings);
    if (impl_->synth != nullptr) {
        // Tried before FluidSynth's own loader, which stays behind it as the fallback.
        fluid_sfloader_t* loader = new_fluid_defsfloader(impl_->settings);
        fluid_sfloader_set_callbacks(loader, openSoundFontFile, readSoundFontFile,
                                     seekSoundFontFile, tellSoundFontFile, closeSoundFontFile);
        // The synth takes ownership of the loader and deletes it with itself, so the destructor
        // has nothing to free for it.
        fluid_synth_add_sfloader(impl_->synth, loader);
    }
}

SynthEngine::~SynthEngine() {
    if (impl_->synth != nullptr) {
        // The synth goes first because it still refers to the settings while it is being torn
        // down.
        delete_fluid_synth(impl_->synth);
    }
    if (impl_->settings != nullptr) {
        delete_fluid_settings(impl_->settings);
    }
}

bool SynthEngine::loadSoundFont(const std::string& requested) {
    return load(requested, true, nullptr);
}

bool SynthEngine::openSoundFont(const std::string& requested, const std::atomic<bool>* cancel) {
    return load(requested, false, cancel);
}

bool SynthEngine::load(const std::string& requested, bool selectPrograms,
                       const std::atomic<bool>* cancel) {
    // Set before any file is opened, since `openSoundFontFile` picks up the flag at that moment.
    const CancelScope scope(cancel);
    // FluidSynth's own loader stands behind ours and does not know the flag: a load it
    // finishes after ours gave up counts as given up too.
    const auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
    if (impl_->synth == nullptr) {
        return false;
    }
    // The first SoundFont stays for the engine's life: a later call succeeds without looking at
    // its `requested` path.
    if (soundFontLoaded()) {
        return true;
    }
    if (!requested.empty()) {
        // A SoundFont asked for by name has no fallback: if it fails, the defaults are not tried.
        // The flag is checked after the load, when `loadFile` has already stored the id, so the
        // return value is what tells of a cancellation.
        return loadFile(requested, selectPrograms) && !cancelled();
    }
    for (const std::string& path : defaultSoundFonts(configuredSoundFont(impl_->settings))) {
        if (!isReadableFile(path)) {
            continue;
        }
        const QuietFluidErrors quiet; // the one line below says it all
        if (loadFile(path, selectPrograms)) {
            return !cancelled();
        }
        // Checked before the message, so that a load that was given up is not reported as a broken
        // file and no further default is tried.
        if (cancelled()) {
            return false;
        }
        std::fprintf(stderr, "the default SoundFont '%s' cannot be loaded: trying the next\n",
                     path.c_str());
    }
    return false;
}

bool SynthEngine::loadFile(const std::string& path, bool selectPrograms) {
    if (!isReadableFile(path)) {
        return false;
    }
    // The last argument makes FluidSynth reassign every channel's preset from the new SoundFont.
    // With 0 the channels are left alone, and no samples are read for them.
    const int id = fluid_synth_sfload(impl_->synth, path.c_str(), selectPrograms ? 1 : 0);
    if (id == FLUID_FAILED) {
        return false;
    }
    // Id and path are stored only after success, so a failed default leaves the engine ready to
    // try the next one.
    impl_->soundFontId = id;
    impl_->soundFontPath = path;
    return true;
}

bool SynthEngine::soundFontLoaded() const {
    return impl_->soundFontId != FLUID_FAILED;
}

std::string SynthEngine::soundFontPath() const {
    return impl_->soundFontPath;
}

bool SynthEngine::pinPreset(PresetId preset, const std::atomic<bool>* cancel) {
    // Pinning opens the file again to read the samples, so the flag is needed here as well as
    // during the load.
    const CancelScope scope(cancel);
    return soundFontLoaded() && fluid_synth_pin_preset(impl_->synth, impl_->soundFontId,
                                                       preset.bank, preset.program) == FLUID_OK;
}

std::optional<PresetId> SynthEngine::selectProgram(int channel, int bank, int program,
                                                   const std::atomic<bool>* cancel) {
    const CancelScope scope(cancel);
    if (!soundFontLoaded()) {
        return std::nullopt;
    }
    // The bank must come first: selecting it only notes the number, and the program change then
    // looks up the preset with it.
    fluid_synth_bank_select(impl_->synth, channel, bank);
    fluid_synth_program_change(impl_->synth, channel, program);
    fluid_preset_t* preset = fluid_synth_get_channel_preset(impl_->synth, channel);
    if (preset == nullptr) {
        return std::nullopt;
    }
    // Read back from the channel rather than from the arguments, because FluidSynth may have
    // fallen back to another bank or program.
    return PresetId{fluid_preset_get_banknum(preset), fluid_preset_get_num(preset)};
}

void SynthEngine::play(std::uint32_t shortMessage) {
    const ChannelMessage message = decodeShortMessage(shortMessage);
    fluid_synth_t* synth = impl_->synth;
    if (!message.valid || synth == nullptr) {
        return;
    }
    const int channel = message.channel();
    switch (message.kind()) {
    case midi::noteOff:
        fluid_synth_noteoff(synth, channel, message.data1);
        break;
    case midi::noteOn:
        // Velocity 0 is a note-off; FluidSynth treats it so.
        fluid_synth_noteon(synth, channel, message.data1, message.data2);
        break;
    case midi::polyPressure:
        fluid_synth_key_pressure(synth, channel, message.data1, message.data2);
        break;
    case midi::controlChange:
        fluid_synth_cc(synth, channel, message.data1, message.data2);
        break;
    case midi::programChange:
        fluid_synth_program_change(synth, channel, message.data1);
        break;
    case midi::channelPressure:
        fluid_synth_channel_pressure(synth, channel, message.data1);
        break;
    case midi::pitchBend:
        // The bend is a 14-bit value, low 7 bits first. Data bytes 0 and 64 give 0 + 128 * 64 =
        // 8192, the centre position, which means no bend.
        fluid_synth_pitch_bend(synth, channel, message.data1 + 128 * message.data2);
        break;
    default:
        break;
    }
}

void SynthEngine::render(float* left, float* right, int frames) {
    if (impl_->synth == nullptr || frames <= 0) {
        return;
    }
    // Offset 0 and step 1 for both buffers: left and right are separate arrays of `frames`
    // samples, not interleaved. Without a synth the buffers are left untouched, so they stay as
    // silent as the caller made them.
    fluid_synth_write_float(impl_->synth, frames, left, 0, 1, right, 0, 1);
}

double SynthEngine::sampleRate() const {
    return impl_->sampleRate;
}

std::vector<std::string> defaultSoundFonts(const std::string& configured) {
    std::vector<std::string> candidates;
    // The configured path comes first so that the user's setting wins over the fixed paths.
    // Nothing is checked for existence here; `load` skips what it cannot find.
    if (!configured.empty()) {
        candidates.push_back(configured);
    }
    for (const char* path :
         {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
          "/usr/share/sounds/sf3/MuseScore_General.sf3",
          "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3"}) {
        candidates.emplace_back(path);
    }
    return candidates;
}

namespace {

// Whether the file holds a whole RIFF form with the three lists of a SoundFont (its
// information, its samples and its presets), each within the file. Reads only the chunk
// headers; FluidSynth reads the rest when it loads the file.
bool soundFontChunksFit(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::error_code error;
    const auto fileSize = static_cast<std::uint64_t>(std::filesystem::file_size(file, error));
    if (error) {
        return false;
    }
    // Reads the 12 bytes that open a RIFF or LIST chunk: a four-letter id, a little-endian size
    // and a four-letter form type. Size bytes 10 02 00 00 (hexadecimal) give 16 + 2 * 256 = 528.
    // The casts to unsigned char keep bytes of 0x80 and above from turning negative and filling
    // the higher bits.
    const auto readHeader = [&in](std::uint64_t at, std::string& id, std::uint32_t& size,
                                  std::string& form) {
        char bytes[12] = {};
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(bytes, sizeof bytes)) {
            return false;
        }
        id.assign(bytes, 4);
        size = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[4])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[5])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[6])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[7])) << 24;
        form.assign(bytes + 8, 4);
        return true;
    };
    std::string id, form;
    std::uint32_t size = 0;
    // The size leaves out the 8 bytes of id and size, hence the 8. It is added in 64 bits so that
    // a size close to the 32-bit maximum cannot wrap around and seem to fit. Bytes after the form
    // are allowed.
    if (!readHeader(0, id, size, form) || id != "RIFF" || 8ULL + size > fileSize) {
        return false;
    }
    const std::uint64_t end = 8ULL + size;
    int lists = 0;
    // Starts behind the RIFF header and its form type, and stops once fewer than 12 bytes are
    // left, too few for another header.
    for (std::uint64_t at = 12; at + 12 <= end;) {
        if (!readHeader(at, id, size, form) || id != "LIST" || at + 8 + size > end) {
            return false;
        }
        lists += form == "INFO" || form == "sdta" || form == "pdta" ? 1 : 0;
        at += 8 + size;
        // RIFF pads odd chunks to even sizes; some SF3 writers do not.
        std::string next, nextForm;
        std::uint32_t nextSize = 0;
        // After an odd chunk the place right behind it is tried first. A list at 12 with size 5
        // ends at 25: if "LIST" stands at 25 there is no padding and the walk goes on there,
        // otherwise it moves to 26.
        if ((size & 1U) != 0 && at + 12 <= end &&
            !(readHeader(at, next, nextSize, nextForm) && next == "LIST")) {
            ++at;
        }
    }
    return lists == 3;
}

} // namespace

// Runs from the cheapest check to the most thorough, so the first failure gives the most specific
// message: unreadable, then not a SoundFont at all, then a SoundFont whose parts are missing or
// cut off.
std::string soundFontProblem(const std::string& file) {
    // The caller reports a failure in its own words.
    installFluidLogging();
    const QuietFluidErrors quiet;
    if (!isReadableFile(file)) {
        return "cannot read the SoundFont '" + file + "'";
    }
    if (fluid_is_soundfont(file.c_str()) == 0) {
        return "'" + file + "' is not a SoundFont (SF2 or SF3)";
    }
    if (!soundFontChunksFit(file)) {
        return "cannot load the SoundFont '" + file + "'";
    }
    return {};
}

} // namespace zumbrel
