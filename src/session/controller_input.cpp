/*
 * Turns a MIDI controller's messages into actions on the session and sends the controls' levels
 * back. takeNews drains the inbox through handle, which applies a button's press at once but
 * gathers bar positions in barsTurned_ for takeNews to apply after the loop. While learning,
 * handle passes the source to learn instead, and no control moves. stateChanged compares the form
 * with levelsSent_ and sends what differs; handle also writes there, so that a knob's own turn is
 * not echoed needlessly.
 */
#include "session/controller_input.h"

#include "base/midi_bytes.h"

#include <algorithm>

namespace zumbrel {

namespace {

// A button's CC presses it when it rises to this or above.
constexpr int pressLevel = 64;

// The fallback is static because a reference is returned.
const std::string& nameOf(ControlMember control) {
    static const std::string unknown = "a control";
    const OutsideControl* outside = outsideControl(control);
    return outside != nullptr ? outside->name : unknown;
}

} // namespace

ControllerInput::ControllerInput(MidiMessageInbox& in, MidiMessageInbox* feedback,
                                 ControllerBindings bindings, std::filesystem::path file,
                                 std::ostream& log)
    : in_(in), feedback_(feedback), bindings_(std::move(bindings)), file_(std::move(file)),
      log_(log) {
    // -1 lies below pressLevel, so a first CC of 64 or more already counts as a rise.
    for (auto& channel : lastValue_) {
        channel.fill(-1);
    }
}

void ControllerInput::takeNews(Session& session) {
    // Answered before the messages are taken: done after the loop, it could wipe out the ring of
    // one that came in behind the last take().
    in_.doorbell().answer();
    std::size_t taken = 0;
    while (taken < messagesPerRun) {
        const std::optional<ShortMidiMessage> message = in_.take();
        if (!message) {
            break;
        }
        ++taken;
        handle(session, *message);
    }
    // Each bar once, at its newest place.
    std::vector<std::pair<ControlMember, double>> turned;
    // Emptied by the swap before anything is applied, so the next run starts afresh. A bar sent
    // 10, 50 and 90 in one run gets one press, at 90/127. Button presses from the same run have
    // already gone out in handle, even those that came after the knob's turn.
    turned.swap(barsTurned_);
    for (const auto& [control, position] : turned) {
        session.apply(barAction(control, position));
    }
    // The loop may have stopped at its limit with the doorbell already answered, so another run is
    // asked for.
    if (!in_.empty()) {
        session.wakeSoon();
    }
    if (!droppedSaid_ && in_.dropped() > 0) {
        log_ << "zumbrel: MIDI controller messages came faster than they could be taken; "
                "some were dropped"
             << std::endl;
        droppedSaid_ = true;
    }
}

void ControllerInput::handle(Session& session, const ShortMidiMessage& message) {
    const std::uint8_t kind = midi::kindOf(message.status);
    const int channel = message.status & 0x0F;
    const int number = message.data1 & 0x7F;
    const int value = message.data2 & 0x7F;
    std::optional<MidiSource> source;
    bool press = false;
    if (kind == midi::controlChange) {
        source = MidiSource{MidiSource::Kind::controller, channel, number};
        // Kept up to date even while learning or unbound, so a controller already held high when
        // it gets bound does not press at its next message.
        std::int8_t& last =
            lastValue_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(number)];
        // Worked out before `last` is overwritten. The values 0, 70, 100, 20, 64 press twice, at
        // 70 and at 64.
        press = value >= pressLevel && last < pressLevel;
        last = static_cast<std::int8_t>(value);
    } else if (kind == midi::noteOn && value > 0) {
        // A note-on with velocity 0 is MIDI's other form of note-off and takes the branch below.
        source = MidiSource{MidiSource::Kind::note, channel, number};
        press = true;
    } else {
        return; // note-offs, pressure, bends and the rest move nothing
    }
    if (learning_) {
        // The first CC or note-on binds the chosen control; what follows while no control is
        // chosen (the rest of a knob's turn) does nothing.
        if (target_) {
            learn(*source);
        }
        return;
    }
    const std::optional<ControlMember> control = bindings_.controlOf(*source);
    if (!control || session.form().ended()) {
        return;
    }
    const OutsideControl* outside = outsideControl(*control);
    if (outside == nullptr) {
        return;
    }
    if (outside->shape == ControlShape::bar) {
        const auto found =
            std::find_if(barsTurned_.begin(), barsTurned_.end(),
                         [&](const auto& turned) { return turned.first == *control; });
        // 0 gives 0.0 and 127 gives 1.0. For a note bound to a bar, the velocity sets the place.
        const double position = value / 127.0;
        if (found != barsTurned_.end()) {
            found->second = position;
        } else {
            barsTurned_.emplace_back(*control, position);
        }
        // The controller shows this already: no echo unless the bar ends elsewhere.
        for (auto& [binding, level] : levelsSent_) {
            // Only an entry already there is changed; a binding never yet sent gets its first
            // level from stateChanged.
            if (binding.control == *control) {
                level = value;
            }
        }
        return;
    }
    if (press) {
        session.apply(buttonAction(*control));
    }
}

// Needs target_ to be set, which handle checks before calling.
void ControllerInput::learn(MidiSource source) {
    const ControlMember control = *target_;
    const ControllerBindings::Replaced replaced = bindings_.bind(control, source);
    std::string line = "zumbrel: MIDI learn: " + nameOf(control) + " bound to " + describe(source);
    if (replaced.source && *replaced.source != source) {
        line += ", replacing " + describe(*replaced.source);
    }
    if (replaced.other) {
        line += ", taken from " + nameOf(*replaced.other);
    }
    log_ << line << std::endl;
    // Learning stays on without a target, so the rest of the knob's turn binds nothing more.
    target_.reset();
    save();
    notifyLearn();
}

void ControllerInput::setLearning(bool learning) {
    // Setting the same state again keeps the chosen target and calls nobody.
    if (learning == learning_) {
        return;
    }
    learning_ = learning;
    target_.reset();
    notifyLearn();
}

void ControllerInput::chooseTarget(ControlMember control) {
    if (!learning_ || outsideControl(control) == nullptr) {
        return;
    }
    target_ = control;
    notifyLearn();
}

void ControllerInput::removeBinding(ControlMember control) {
    if (!bindings_.unbind(control)) {
        log_ << "zumbrel: MIDI learn: " << nameOf(control) << " has no binding to remove"
             << std::endl;
        return;
    }
    log_ << "zumbrel: MIDI learn: " << nameOf(control) << " is no longer bound" << std::endl;
    // Otherwise the next knob moved while learning would bind the control again.
    if (target_ == control) {
        target_.reset();
    }
    save();
    notifyLearn();
}

void ControllerInput::save() {
    // Forgets levels whose binding no longer stands, so a control moved to another source has its
    // level sent there afresh. This comes before the return below because it is needed without a
    // file too.
    std::erase_if(levelsSent_, [this](const auto& sent) {
        return bindings_.sourceOf(sent.first.control) != sent.first.source;
    });
    if (file_.empty()) {
        return;
    }
    // A failed write is only logged; the bindings stay in force in memory.
    if (const std::string error = writeControllerFile(file_, bindings_); !error.empty()) {
        log_ << "zumbrel: " << error << std::endl;
    }
}

void ControllerInput::notifyLearn() {
    if (learnChanged_) {
        learnChanged_();
    }
}

void ControllerInput::stateChanged(const ZumbrelForm& form) {
    for (const ControllerBinding& binding : bindings_.all()) {
        const std::optional<int> level = controlLevel(form, binding.control);
        if (!level) {
            continue;
        }
        auto sent = std::find_if(levelsSent_.begin(), levelsSent_.end(),
                                 [&](const auto& entry) { return entry.first == binding; });
        if (sent == levelsSent_.end()) {
            // -1 is no real level, so the comparison below cannot match and the first level is
            // sent.
            levelsSent_.emplace_back(binding, -1);
            // Found again from the end, since emplace_back may have moved the entries.
            sent = levelsSent_.end() - 1;
        }
        if (sent->second == *level) {
            continue;
        }
        // A knob whose own value sets the bar as it is now is left where the player put it.
        const OutsideControl* outside = outsideControl(binding.control);
        // If 60 and 61 both set the bar's present value and the knob stands at 61, a level of 60
        // is not sent back. The test for -1 keeps a binding never yet sent out of this.
        if (sent->second >= 0 && outside->shape == ControlShape::bar &&
            barValueAt(binding.control, sent->second / 127.0) ==
                barValueNow(form, binding.control)) {
            continue;
        }
        sent->second = *level;
        sendLevel(binding, *level);
    }
}

void ControllerInput::sendLevel(const ControllerBinding& binding, int level) {
    if (feedback_ == nullptr) {
        return;
    }
    const auto channel = static_cast<std::uint8_t>(binding.source.channel & 0x0F);
    // A bound note gets its level as velocity, so a toggle that is off goes out as a note-on with
    // velocity 0.
    const std::uint8_t kind =
        binding.source.kind == MidiSource::Kind::controller ? midi::controlChange : midi::noteOn;
    // The masks keep the number and level below 128, as MIDI data bytes must be.
    feedback_->push({0, static_cast<std::uint8_t>(kind | channel),
                     static_cast<std::uint8_t>(binding.source.number & 0x7F),
                     static_cast<std::uint8_t>(level & 0x7F)});
}

} // namespace zumbrel
