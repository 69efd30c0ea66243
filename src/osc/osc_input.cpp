/*
 * Carries OSC messages from a UDP socket to the session and sends values and notes back to
 * subscribers. The receiving thread checks each packet, turns it into a request stamped with a
 * reply address and pushes it into the inbox; it does not touch the session. On the session's
 * thread, takeNews() drains the inbox, answers or applies the requests, and leaves bar movements
 * to the end of the run. Outgoing packets use the receiver's own socket, so listen() must have
 * succeeded before replies can leave. The subscriber list and the values last sent belong to the
 * session's thread and have no lock.
 */
#include "osc/osc_input.h"

#include "base/midi_bytes.h"

#include <lo/lo.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace zumbrel {

namespace {

// No OSC message the toy takes comes near this; a larger datagram is cut and found malformed.
constexpr std::size_t packetLimit = 4096;
// How often the receiving thread looks whether it is to stop.
constexpr int stopCheckMillis = 100;

// One argument's value, copied out: liblo's arguments lie in the message at OSC's 4-byte
// alignment, less than its argument union asks for, so they are never read through it.
template <typename Value> Value valueAt(const lo_arg* argument) {
    Value value;
    std::memcpy(&value, static_cast<const void*>(argument), sizeof value);
    return value;
}

// The arguments a message carries, as the request table reads them; the texts point into the
// message, which outlives them.
std::vector<OscArgument> argumentsOf(lo_message message) {
    std::vector<OscArgument> arguments;
    const int count = lo_message_get_argc(message);
    const char* types = lo_message_get_types(message);
    lo_arg** values = lo_message_get_argv(message);
    for (int i = 0; i < count && types != nullptr && types[i] != '\0'; ++i) {
        OscArgument argument;
        argument.type = types[i];
        switch (types[i]) {
        case LO_INT32:
            argument.number = valueAt<std::int32_t>(values[i]);
            break;
        case LO_INT64:
            argument.number = static_cast<double>(valueAt<std::int64_t>(values[i]));
            break;
        case LO_FLOAT:
            argument.number = valueAt<float>(values[i]);
            break;
        case LO_DOUBLE:
            argument.number = valueAt<double>(values[i]);
            break;
        case LO_STRING:
            argument.text = reinterpret_cast<const char*>(values[i]);
            break;
        // Other types leave number and text at their defaults but stay in the list with their type
        // letter, so the count and order of the arguments remain as sent.
        default:
            break;
        }
        arguments.push_back(argument);
    }
    return arguments;
}

// Cuts the host at 63 characters; the fill supplies the closing zero that strncpy leaves out when
// the text is too long.
void copyHost(std::array<char, 64>& into, const char* host) {
    into.fill('\0');
    std::strncpy(into.data(), host, into.size() - 1);
}

struct MessageFree {
    void operator()(lo_message message) const { lo_message_free(message); }
};
using Message = std::unique_ptr<std::remove_pointer_t<lo_message>, MessageFree>;

} // namespace

// Opens nothing yet. The inbox and the log are held by reference and used by the receiving thread,
// so both must outlive this object.
OscReceiver::OscReceiver(OscInbox& inbox, std::ostream& log) : inbox_(inbox), log_(log) {}

// The thread goes on using the socket until it sees the flag, so the join comes before the close.
// The join can wait for a poll that has just begun, about 100 ms.
OscReceiver::~OscReceiver() {
    stopping_.store(true);
    if (thread_.joinable()) {
        thread_.join();
    }
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

std::string OscReceiver::listen(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    // Numeric only, so no name lookup can block here; a host such as "localhost" is refused with
    // an error text.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int error = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
        error != 0) {
        return "--osc-host " + host + ": not a numeric address (" + ::gai_strerror(error) + ")";
    }
    // Frees the address list on both the error return and the normal one.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> address(found, ::freeaddrinfo);
    socket_ = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    if (socket_ < 0 || ::bind(socket_, found->ai_addr, found->ai_addrlen) != 0) {
        return "--osc " + service + ": cannot listen on " + host + " port " + service + " (" +
               std::strerror(errno) + ")";
    }
    // Started last, because run() reads socket_ without a lock and needs it bound. After a
    // success, another call would assign over a running thread, which ends the program.
    thread_ = std::thread([this] { run(); });
    return {};
}

void OscReceiver::run() {
    std::array<char, packetLimit> packet{};
    while (!stopping_.load()) {
        pollfd wait{socket_, POLLIN, 0};
        // A timeout and a failed poll both lead back to the stop flag; without the time limit, a
        // quiet socket would keep the destructor waiting.
        if (::poll(&wait, 1, stopCheckMillis) <= 0) {
            continue;
        }
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        // With MSG_TRUNC the result is the datagram's full length, even when the buffer took less:
        // 5000 bytes give 5000, which the test below finds larger than 4096. Without the flag the
        // cut would go unnoticed.
        const ssize_t size = ::recvfrom(socket_, packet.data(), packet.size(), MSG_TRUNC,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (size <= 0) {
            continue;
        }
        if (static_cast<std::size_t>(size) > packet.size()) {
            sayOnce(static_cast<std::size_t>(OscFault::count) +
                        static_cast<std::size_t>(Said::malformed),
                    "a malformed or oversized OSC packet");
            continue;
        }
        char host[NI_MAXHOST] = {};
        char service[NI_MAXSERV] = {};
        // Numeric forms again: no reverse lookup holds up the receiving thread, and the service
        // text is plain digits for atoi.
        if (::getnameinfo(reinterpret_cast<sockaddr*>(&from), fromLength, host, sizeof host,
                          service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
            continue;
        }
        handlePacket(packet.data(), static_cast<std::size_t>(size), host, std::atoi(service));
    }
}

void OscReceiver::handlePacket(void* data, std::size_t size, const char* host, int port) {
    // The said_ flags hold the OscFault kinds first and the Said kinds after them, so a Said value
    // is shifted by OscFault::count to get its index.
    constexpr std::size_t malformed =
        static_cast<std::size_t>(OscFault::count) + static_cast<std::size_t>(Said::malformed);
    // A bundle starts with "#bundle" and its closing zero, 8 bytes in all, which the comparison
    // includes. The size test keeps it from reading beyond a shorter packet.
    if (size >= 8 && std::memcmp(data, "#bundle", 8) == 0) {
        sayOnce(static_cast<std::size_t>(OscFault::count) + static_cast<std::size_t>(Said::bundle),
                "an OSC bundle (send each message on its own)");
        return;
    }
    int result = 0;
    const Message message(lo_message_deserialise(data, size, &result));
    // The path points into the packet's own bytes and the argument texts into the message, so both
    // must stay alive until the parse is done.
    const char* path = message ? lo_get_path(data, static_cast<ssize_t>(size)) : nullptr;
    if (!message || result != 0 || path == nullptr) {
        sayOnce(malformed, "a malformed or oversized OSC packet");
        return;
    }
    const std::vector<OscArgument> arguments = argumentsOf(message.get());
    const OscParse parse = parseOscMessage(path, arguments);
    // A message can yield no request and no fault; it is then passed over without a log line.
    if (!parse.request) {
        if (parse.fault != OscFault::none) {
            sayOnce(static_cast<std::size_t>(parse.fault), describe(parse.fault));
        }
        return;
    }
    OscRequest request = *parse.request;
    copyHost(request.host, host);
    // A port given in the request wins; 0 means that replies go to the port the packet came from.
    if (request.port == 0) {
        request.port = port;
    }
    inbox_.push(request);
}

void OscReceiver::sayOnce(std::size_t kind, std::string_view what) {
    // The exchange sets the flag and tells whether it was set before in one step, so a kind is
    // logged once even if two threads report it together.
    if (!said_.at(kind).exchange(true)) {
        log_ << "zumbrel: OSC: ignoring " << what << " (said once; later ones are ignored "
             << "quietly)" << std::endl;
    }
}

void OscReceiver::sendTo(const std::string& host, int port, const void* data,
                         std::size_t size) const {
    if (socket_ < 0) {
        return;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    // An address that cannot be read drops the packet without notice, as does a failed send below;
    // callers get no result to act on.
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return;
    }
    // Never waits: a reply that finds no room is lost, as UDP may lose it anyway.
    ::sendto(socket_, data, size, MSG_DONTWAIT, found->ai_addr, found->ai_addrlen);
    ::freeaddrinfo(found);
}

OscInput::OscInput(OscInbox& inbox, const OscReceiver& sender, VoiceChannels channels,
                   std::ostream& log)
    : inbox_(inbox), sender_(sender), channels_(channels), log_(log) {}

void OscInput::takeNews(Session& session) {
    // Answered before the first take: in the opposite order, the ring for a request pushed in
    // between could be cleared while the request stays behind.
    inbox_.doorbell().answer();
    std::size_t taken = 0;
    while (taken < requestsPerRun) {
        const std::optional<OscRequest> request = inbox_.take();
        if (!request) {
            break;
        }
        ++taken;
        handle(session, *request);
    }
    // handle() has only collected the bars, so a bar dragged through 10, 20 and 30 in one run is
    // applied once, at 30. The swap leaves barsSet_ empty for the next run.
    std::vector<OscRequest> bars;
    bars.swap(barsSet_);
    for (const OscRequest& bar : bars) {
        // Asked again for each bar, since applying one action may end the session before the next.
        if (!session.form().ended()) {
            session.apply(barAction(bar.control, bar.position));
        }
    }
    // The limit of 128 requests may leave some waiting whose ring has already been answered, so
    // the session is asked to come back for them.
    if (!inbox_.empty()) {
        session.wakeSoon();
    }
    if (!droppedSaid_ && inbox_.dropped() > 0) {
        log_ << "zumbrel: OSC: messages came faster than they could be taken; some were dropped"
             << std::endl;
        droppedSaid_ = true;
    }
}

void OscInput::handle(Session& session, const OscRequest& request) {
    using Kind = OscRequest::Kind;
    const Subscriber sender{request.host.data(), request.port};
    switch (request.kind) {
    case Kind::subscribe:
        // Looked up before the limit is tested, so a repeated subscription is harmless even when
        // all 8 places are taken.
        if (std::find(subscribers_.begin(), subscribers_.end(), sender) != subscribers_.end()) {
            return;
        }
        if (subscribers_.size() >= subscriberLimit) {
            if (!tooManySaid_) {
                log_ << "zumbrel: OSC: more than " << subscriberLimit
                     << " subscribers; the newest are refused" << std::endl;
                tooManySaid_ = true;
            }
            return;
        }
        subscribers_.push_back(sender);
        return;
    case Kind::unsubscribe:
        std::erase(subscribers_, sender);
        return;
    case Kind::state:
        // Goes to the asker alone, who need not be a subscriber.
        for (const OscValue& value : oscValues(session.form())) {
            sendValue(sender, value);
        }
        return;
    case Kind::bar: {
        const auto found = std::find_if(barsSet_.begin(), barsSet_.end(), [&](const OscRequest& b) {
            return b.control == request.control;
        });
        // A newer position overwrites the older one in place, so the list holds at most one entry
        // per control.
        if (found != barsSet_.end()) {
            *found = request;
        } else {
            barsSet_.push_back(request);
        }
        return;
    }
    default:
        break;
    }
    // Only actions stop when the session has ended; the kinds handled above are still served.
    if (session.form().ended()) {
        return;
    }
    if (const std::optional<Action> action = actionOf(request, session.form())) {
        session.apply(*action);
    }
}

void OscInput::stateChanged(const ZumbrelForm& form) {
    if (subscribers_.empty()) {
        // Forgetting the old values makes the next change with a subscriber present send every
        // control, not just the changed ones.
        valuesSent_.clear();
        return;
    }
    const std::vector<OscValue> values = oscValues(form);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const OscValue& value = values[i];
        // Values are matched by index, which relies on oscValues() listing the controls in the
        // same order each time. An index with nothing sent before counts as changed.
        if (i < valuesSent_.size() && valuesSent_[i].position == value.position &&
            valuesSent_[i].on == value.on) {
            continue;
        }
        for (const Subscriber& subscriber : subscribers_) {
            sendValue(subscriber, value);
        }
    }
    valuesSent_ = values;
}

void OscInput::messageSent(std::uint32_t message) {
    if (subscribers_.empty()) {
        return;
    }
    const ChannelMessage decoded = decodeShortMessage(message);
    // A note-on with velocity 0 is MIDI's other way of writing a note-off, so it is not reported.
    if (!decoded.valid || decoded.kind() != midi::noteOn || decoded.data2 == 0) {
        return;
    }
    int voice = 0;
    for (int i = 0; i < VoiceChannels::voices; ++i) {
        // The configured numbers count from 1 and the decoded channel from 0: number 10 matches
        // channel 9. Without a match, voice stays 0.
        if (channels_.numbers[static_cast<std::size_t>(i)] - 1 == decoded.channel()) {
            voice = i + 1;
            break;
        }
    }
    for (const Subscriber& subscriber : subscribers_) {
        sendNote(subscriber, voice, decoded.data1, decoded.data2);
    }
}

void OscInput::sendValue(const Subscriber& to, const OscValue& value) const {
    const Message message(lo_message_new());
    if (value.isBar) {
        lo_message_add_float(message.get(), static_cast<float>(value.position));
    } else {
        lo_message_add_int32(message.get(), value.on);
    }
    std::size_t size = 0;
    // Given no buffer, liblo allocates one with malloc, so it is released with free after sending.
    void* data = lo_message_serialise(message.get(), value.address.c_str(), nullptr, &size);
    if (data != nullptr) {
        sender_.sendTo(to.host, to.port, data, size);
        std::free(data);
    }
}

void OscInput::sendNote(const Subscriber& to, int voice, int note, int velocity) const {
    const Message message(lo_message_new());
    lo_message_add_int32(message.get(), voice);
    lo_message_add_int32(message.get(), note);
    lo_message_add_int32(message.get(), velocity);
    std::size_t size = 0;
    void* data = lo_message_serialise(message.get(), "/zumbrel/note", nullptr, &size);
    if (data != nullptr) {
        sender_.sendTo(to.host, to.port, data, size);
        std::free(data);
    }
}

void NoteTap::sendShortMessage(std::uint32_t message) {
    // The output comes first, so building and sending packets for subscribers does not hold the
    // note back.
    output_.sendShortMessage(message);
    if (listener_ != nullptr) {
        listener_->messageSent(message);
    }
}

} // namespace zumbrel
