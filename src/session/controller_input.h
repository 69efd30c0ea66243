#pragma once

#include "base/message_inbox.h"
#include "session/control_surface.h"
#include "session/controller_bindings.h"
#include "session/session.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

namespace zumbrel {

// A MIDI controller's knobs, faders and pads on the toy's controls. The sound server's thread
// puts what the controller sends into `in`; on the session's thread each message bound to a
// control becomes that control's action, through the session's door: a CC on a bar a press at
// its place, a CC rising to 64 or above on a button its click, a note-on a press. Every bound
// control's level goes back on `feedback` whenever it changes, whatever changed it.
//
// Learning: while learning, a control chosen (chooseTarget) is bound to the next CC or note-on
// that comes, replacing its binding; the bindings are then written to their file.
class ControllerInput final : public SessionInput {
public:
    // At most this many messages are taken at each run of the session, so that a flood never
    // holds up a tick; a bar's newest value alone is applied.
    static constexpr std::size_t messagesPerRun = 128;

    ControllerInput(MidiMessageInbox& in, MidiMessageInbox* feedback, ControllerBindings bindings,
                    std::filesystem::path file, std::ostream& log);

    void takeNews(Session& session) override;
    void stateChanged(const ZumbrelForm& form) override;

    bool learning() const { return learning_; }
    void setLearning(bool learning);
    // The control the next knob or pad is bound to, while learning.
    void chooseTarget(ControlMember control);
    std::optional<ControlMember> target() const { return target_; }
    // Removes the control's binding (and says so); written to the file.
    void removeBinding(ControlMember control);
    const ControllerBindings& bindings() const { return bindings_; }
    // Called when learning begins or ends, a target is chosen or a binding made.
    void setLearnChanged(std::function<void()> changed) { learnChanged_ = std::move(changed); }

private:
    void handle(Session& session, const ShortMidiMessage& message);
    void learn(MidiSource source);
    void save();
    void sendLevel(const ControllerBinding& binding, int level);
    void notifyLearn();

    MidiMessageInbox& in_;
    MidiMessageInbox* feedback_;
    ControllerBindings bindings_;
    std::filesystem::path file_;
    std::ostream& log_;
    bool learning_ = false;
    std::optional<ControlMember> target_;
    std::function<void()> learnChanged_;
    // The last value of each controller on each channel, for the rise of a button's CC: a press
    // once per rise to 64 or above. -1 while none came.
    std::array<std::array<std::int8_t, 128>, 16> lastValue_{};
    // The newest position of each bar turned since the last run, in the order first turned.
    std::vector<std::pair<ControlMember, double>> barsTurned_;
    // What each bound control showed when last sent, by the binding's place.
    std::vector<std::pair<ControllerBinding, int>> levelsSent_;
    bool droppedSaid_ = false;
};

} // namespace zumbrel
