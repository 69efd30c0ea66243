#include "shells/window/zumbrel_window.h"

#include "form/control_hints.h"
#include "form/event_routes.h"
#include "scene/scene_file.h"
#include "shells/window/control_widgets.h"
#include "shells/window/widget_style.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <tuple>

namespace zumbrel {

namespace {

// The layout's colour as shown: an RGB value, or one of the desktop's standard colours.
std::optional<QColor> shownColour(Colour colour) {
    if (colour >= 0) {
        return toQColor(colour);
    }
    if (colour == windowColour) {
        return QApplication::palette().color(QPalette::Window);
    }
    if (colour == windowTextColour) {
        return QApplication::palette().color(QPalette::WindowText);
    }
    return std::nullopt;
}

void applyColours(QWidget* widget, const ControlLayout& control) {
    QPalette palette = widget->palette();
    if (const auto back = shownColour(control.backColour)) {
        palette.setColor(widget->backgroundRole(), *back);
        widget->setAutoFillBackground(true);
    }
    if (const auto text = shownColour(control.textColour)) {
        palette.setColor(widget->foregroundRole(), *text);
    }
    widget->setPalette(palette);
}

// The form's handler of this member of a control for the event, or nullptr where it has none.
const EventRoute* routeFor(const ControlLayout& control, ControlEvent event) {
    const EventRoute* route = findRoute(control.name, event);
    return route != nullptr && (route->members() > 0) == (control.index >= 0) ? route : nullptr;
}

Qt::Alignment labelAlignment(TextAlignment alignment) {
    return (alignment == TextAlignment::Centre ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
}

// The first local scene file among dragged or dropped data, empty when there is none.
QString droppedSceneFile(const QMimeData* data) {
    if (data == nullptr) {
        return {};
    }
    for (const QUrl& url : data->urls()) {
        const QString file = url.toLocalFile();
        if (!file.isEmpty() && file.endsWith(toQString(sceneFileSuffix))) {
            return file;
        }
    }
    return {};
}

JournalEntry entryOfKind(JournalEntry::Kind kind) {
    JournalEntry entry;
    entry.kind = kind;
    return entry;
}

} // namespace

ZumbrelWindow::ZumbrelWindow(MidiBackend& midiBackend, std::filesystem::path dataDirectory,
                             QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      midiBackend_(midiBackend), form_(midiBackend, *this, std::move(dataDirectory)) {
    const WindowLayout& window = windowLayout();
    setWindowTitle(toQString(window.caption));
    setFixedSize(twipsToPixels(window.clientWidth), twipsToPixels(window.clientHeight));
    setAcceptDrops(true);
    const ControlLayout standard{};
    setFont(controlFont(standard.fontFamily, standard.fontPoints));

    buildControls();
    addShortcuts();

    tickTimer_.setTimerType(Qt::PreciseTimer);
    connect(&tickTimer_, &QTimer::timeout, this, &ZumbrelWindow::tick);
    placedTimer_.setTimerType(Qt::PreciseTimer);
    placedTimer_.setSingleShot(true);
    connect(&placedTimer_, &QTimer::timeout, this, &ZumbrelWindow::runPlacedTick);
    endProgram_ = [this] {
        hide();
        QCoreApplication::exit(0);
    };
}

void ZumbrelWindow::load() {
    form_.load();
    showFormState();
}

void ZumbrelWindow::setEndProgram(std::function<void()> endProgram) {
    endProgram_ = std::move(endProgram);
}

void ZumbrelWindow::sayByeBye() {
    if (form_.ended()) {
        return;
    }
    runAction(entryOfKind(JournalEntry::Kind::Quit), [this] { form_.quit(); });
}

void ZumbrelWindow::undoEdit() {
    runAction(entryOfKind(JournalEntry::Kind::Undo), [this] { form_.undoEdit(); });
}

void ZumbrelWindow::redoEdit() {
    runAction(entryOfKind(JournalEntry::Kind::Redo), [this] { form_.redoEdit(); });
}

void ZumbrelWindow::openScene(const SceneState& scene, const QString& name,
                              const std::string& file) {
    JournalEntry entry = entryOfKind(JournalEntry::Kind::Open);
    entry.file = file;
    entry.scene = scene;
    runAction(std::move(entry), [&] { form_.openScene(scene); });
    showSceneName(name);
}

void ZumbrelWindow::showSceneName(const QString& name) {
    const QString caption = toQString(windowLayout().caption);
    setWindowTitle(name.isEmpty() ? caption : name + QStringLiteral(" \u2014 ") + caption);
}

void ZumbrelWindow::startJournal(JournalWriter& journal) {
    journal_ = &journal;
    journal_->begin(form_.scene());
    lastJournalProgress_ = std::chrono::steady_clock::now();
}

void ZumbrelWindow::runAction(JournalEntry entry, const std::function<void()>& action) {
    const auto at = std::chrono::steady_clock::now();
    if (journal_ != nullptr) {
        entry.tick = ticksRun_;
        entry.at = journal_->nanosecondsAt(at);
        journal_->write(entry);
    }
    // An action's messages are due at the moment it came, as a recording stamps them.
    midiBackend_.setDueTime(at);
    action();
    midiBackend_.setDueTime(std::nullopt);
    showFormState();
    emit sceneChanged();
}

void ZumbrelWindow::sessionEnding() {
    emit aboutToEnd();
}

void ZumbrelWindow::showKeyHelp() {
    showKeyHelpDialog(this, keyBindings_);
}

void ZumbrelWindow::addKeyBinding(const QList<QKeySequence>& keys, const QString& meaning,
                                  std::function<void()> action) {
    for (const QKeySequence& key : keys) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, action);
    }
    keyBindings_.push_back({keys, meaning});
}

void ZumbrelWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedSceneFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void ZumbrelWindow::dropEvent(QDropEvent* event) {
    const QString file = droppedSceneFile(event->mimeData());
    if (file.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    emit sceneFileDropped(file);
}

void ZumbrelWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(windowLayout().backColour));
}

void ZumbrelWindow::closeEvent(QCloseEvent* event) {
    // The title bar offers no close button, but a window manager may still close the window.
    sayByeBye();
    event->accept();
}

void ZumbrelWindow::endProgram() {
    tickTimer_.stop();
    placedTimer_.stop();
    if (endProgram_) {
        endProgram_();
    }
}

void ZumbrelWindow::buildControls() {
    scaleGroup_ = new QButtonGroup(this);
    scaleGroup_->setExclusive(true);

    // The table lists every box before the controls that lie in it.
    for (const ControlLayout& control : controlLayouts()) {
        QWidget* parent = this;
        if (!control.parent.empty()) {
            parent = controls_.value(controlObjectName(control.parent));
            if (parent == nullptr) {
                throw std::logic_error("control " + std::string(control.name) +
                                       " lies in a box that is not built yet");
            }
        }
        QWidget* widget = createControl(control, parent);
        placeControl(widget, control, parent);
        routeEvents(widget, control);
        widget->setToolTip(toQString(controlHint(control.name)));
        controls_.insert(widget->objectName(), widget);
    }
}

void ZumbrelWindow::addShortcuts() {
    // A key clicks its button, so it takes the button's whole path: Ctrl+Q plays the closing
    // sweep as "Bye bye" does. Window shortcuts act wherever the focus lies in the window.
    const std::array<std::tuple<QKeySequence, const char*, const char*>, 3> buttons{{
        {QKeySequence(Qt::Key_Space), "Command1", "Start or stop the balls"},
        {QKeySequence(Qt::Key_Escape), "Command5", "Silence: stop every sounding note"},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), "Command10", "Bye bye: silence and quit"},
    }};
    for (const auto& [keys, name, meaning] : buttons) {
        auto* button = qobject_cast<QAbstractButton*>(controls_.value(controlObjectName(name)));
        if (button == nullptr) {
            throw std::logic_error(std::string("no button ") + name + " for a shortcut");
        }
        addKeyBinding({keys}, QString::fromUtf8(meaning), [button] { button->click(); });
    }
    addKeyBinding({QKeySequence(Qt::CTRL | Qt::Key_Z)},
                  QStringLiteral("Undo the last block, erase, Seed, Border or Clear"),
                  [this] { undoEdit(); });
    addKeyBinding(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
        QStringLiteral("Redo what was undone"), [this] { redoEdit(); });
    addKeyBinding({QKeySequence(Qt::Key_F1)}, QStringLiteral("Show these keys"),
                  [this] { showKeyHelp(); });
}

QWidget* ZumbrelWindow::createControl(const ControlLayout& control, QWidget* parent) {
    switch (control.kind) {
    case ControlKind::PictureBox:
        return createPictureBox(control, parent);
    case ControlKind::Label:
        return createLabel(control, parent);
    case ControlKind::CommandButton:
        return new QPushButton(toQString(control.caption), parent);
    case ControlKind::OptionButton: {
        auto* option = new QRadioButton(toQString(control.caption), parent);
        scaleGroup_->addButton(option, control.index);
        return option;
    }
    case ControlKind::TextBox:
        return new QLineEdit(toQString(control.caption), parent);
    }
    throw std::logic_error("unknown kind of control");
}

QWidget* ZumbrelWindow::createPictureBox(const ControlLayout& control, QWidget* parent) {
    if (control.name == "Picture1") {
        playfieldBox_ = new PlayfieldBox(form_.playfield(), parent);
        return playfieldBox_;
    }
    return new PictureBox(parent);
}

QWidget* ZumbrelWindow::createLabel(const ControlLayout& control, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAutoFillBackground(true);
    label->setText(toQString(control.caption));
    label->setAlignment(labelAlignment(control.alignment));
    if (control.name == "Label2") {
        introLabel_ = label;
        label->setWordWrap(true);
    }
    return label;
}

void ZumbrelWindow::routeEvents(QWidget* widget, const ControlLayout& control) {
    const int index = std::max(control.index, 0);
    const auto runRoute = [this, index, member = control.index](const EventRoute* route,
                                                                Press press) {
        JournalEntry entry;
        entry.control = std::string(route->control);
        entry.event = route->event;
        entry.index = member;
        entry.press = press;
        runAction(std::move(entry), [&] { route->run(form_, index, press); });
    };
    // A button's click carries a left press; a label's click is its press.
    const EventRoute* click = routeFor(control, ControlEvent::Click);
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button != nullptr && click) {
        connect(button, &QAbstractButton::clicked, this, [=] { runRoute(click, Press{}); });
        return;
    }
    // Every press on a routed label or box stays on it, off the playfield below.
    const EventRoute* press = click ? click : routeFor(control, ControlEvent::MouseDown);
    if (auto* frame = qobject_cast<QFrame*>(widget); frame != nullptr && press) {
        auto* reporter = new PressReporter(frame);
        connect(reporter, &PressReporter::pressed, this,
                [=](Press pressed) { runRoute(press, pressed); });
    }
}

void ZumbrelWindow::placeControl(QWidget* widget, const ControlLayout& control, QWidget* parent) {
    widget->setObjectName(controlObjectName(control.name, control.index));
    QRect geometry = pixelRect(control.rect);
    if (auto* box = qobject_cast<QFrame*>(parent); box != nullptr && parent != this) {
        // Positions inside a box count from its inner area.
        geometry.translate(box->contentsRect().topLeft());
    }
    widget->setGeometry(geometry);
    widget->setFont(controlFont(control.fontFamily, control.fontPoints));
    applyColours(widget, control);
    widget->setVisible(control.visible);
}

void ZumbrelWindow::tick() {
    // The tick's notes are due at its nominal time, whatever the timer's own lateness.
    const std::chrono::milliseconds interval(tickTimer_.interval());
    const auto due = tickSchedule_.next(std::chrono::steady_clock::now(), interval);
    if (journal_ != nullptr && tickSchedule_.startedOver()) {
        JournalEntry entry = entryOfKind(JournalEntry::Kind::Schedule);
        entry.tick = ticksRun_;
        entry.at = journal_->nanosecondsAt(due);
        journal_->write(entry);
    }
    runTick(due, interval);
}

void ZumbrelWindow::runTick(std::chrono::steady_clock::time_point due,
                            std::chrono::nanoseconds interval) {
    midiBackend_.tickDue(due, interval);
    midiBackend_.setDueTime(due);
    form_.tick();
    midiBackend_.setDueTime(std::nullopt);
    ++ticksRun_;
    noteTicksInJournal(std::chrono::steady_clock::now());
    showFormState();
    emit sceneChanged();
}

void ZumbrelWindow::runPlacedTick() {
    if (!placing_) {
        return;
    }
    if (!nextPlaced_) {
        nextPlaced_ = tickTiming_->firstTick(std::chrono::steady_clock::now());
        armPlacedTimer();
        return;
    }
    const PlacedTick placed = *nextPlaced_;
    if (journal_ != nullptr) {
        // Every placed tick starts its own schedule: its time comes from outside the toy.
        JournalEntry entry = entryOfKind(JournalEntry::Kind::Schedule);
        entry.tick = ticksRun_;
        entry.at = journal_->nanosecondsAt(placed.due);
        journal_->write(entry);
    }
    nextPlaced_.reset();
    runTick(placed.due, placed.interval);
    // The tick may have stopped the balls or ended the program.
    if (placing_) {
        nextPlaced_ = tickTiming_->tickAfter(placed, std::chrono::steady_clock::now());
        armPlacedTimer();
    }
}

void ZumbrelWindow::armPlacedTimer() {
    // While the next tick is not known yet, ask again soon: a millisecond keeps a followed
    // clock's ticks on time without busying the thread.
    constexpr std::chrono::milliseconds askAgain(1);
    if (!nextPlaced_) {
        placedTimer_.start(askAgain);
        return;
    }
    const auto wait = nextPlaced_->due - nextPlaced_->ahead - std::chrono::steady_clock::now();
    placedTimer_.start(
        std::max(std::chrono::ceil<std::chrono::milliseconds>(wait), std::chrono::milliseconds(0)));
}

void ZumbrelWindow::noteTicksInJournal(std::chrono::steady_clock::time_point now) {
    // Once a second, so that a journal cut short by a crash keeps the ticks before it.
    if (journal_ == nullptr || now - lastJournalProgress_ < std::chrono::seconds(1)) {
        return;
    }
    JournalEntry entry = entryOfKind(JournalEntry::Kind::Ticks);
    entry.tick = ticksRun_;
    entry.at = journal_->nanosecondsAt(now);
    journal_->write(entry);
    lastJournalProgress_ = now;
}

void ZumbrelWindow::showFormState() {
    for (const CaptionField& field : captionFields(form_.captions())) {
        // The intro label shows its caption with its own line breaks and look.
        if (field.control == "Label2") {
            continue;
        }
        for (std::size_t i = 0; i < field.texts.size(); ++i) {
            showCaption(field.control, field.isArray ? static_cast<int>(i) : -1, field.texts[i]);
        }
    }
    if (QAbstractButton* selected = scaleGroup_->button(form_.selectedScale())) {
        selected->setChecked(true);
    }
    showIntroLabel();
    playfieldBox_->refresh(form_.takePaintedArea());
    runTimerAsForm();
}

void ZumbrelWindow::showCaption(std::string_view name, int index, const std::string& caption) {
    QWidget* widget = controls_.value(controlObjectName(name, index));
    const QString text = QString::fromStdString(caption);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text() != text) {
            label->setText(text);
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (button->text() != text) {
            button->setText(text);
        }
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        if (edit->text() != text) {
            edit->setText(text);
        }
    }
}

void ZumbrelWindow::showIntroLabel() {
    const IntroLabelState& state = form_.introLabel();
    const QString text = displayText(form_.captions().label2);
    if (introLabel_->text() != text) {
        introLabel_->setText(text);
    }
    const Qt::Alignment alignment = labelAlignment(state.alignment);
    if (introLabel_->alignment() != alignment) {
        introLabel_->setAlignment(alignment);
    }
    if (introLabel_->font().pointSizeF() != state.fontPoints) {
        QFont font = introLabel_->font();
        font.setPointSizeF(state.fontPoints);
        introLabel_->setFont(font);
    }
    if (introLabel_->isHidden() == state.visible) {
        introLabel_->setVisible(state.visible);
    }
}

void ZumbrelWindow::runTimerAsForm() {
    const TimerState& timer = form_.timer();
    if (tickTiming_ != nullptr && timer.interval != chosenInterval_) {
        chosenInterval_ = timer.interval;
        tickTiming_->intervalChosen(std::chrono::milliseconds(timer.interval));
    }
    if (!timer.enabled || timer.interval <= 0 || form_.ended()) {
        tickTimer_.stop();
        placedTimer_.stop();
        placing_ = false;
        nextPlaced_.reset();
        reportTransport(false);
        return;
    }
    reportTransport(true);
    if (tickTiming_ != nullptr && tickTiming_->placesTicks()) {
        runPlacedTicks();
    } else {
        runOwnTimer(timer.interval);
    }
}

void ZumbrelWindow::runOwnTimer(std::int32_t interval) {
    if (placing_) {
        placing_ = false;
        placedTimer_.stop();
        nextPlaced_.reset();
    }
    // A periodic timer never queues ticks up: a late tick is simply late. A new interval
    // counts from now.
    if (!tickTimer_.isActive() || tickTimer_.interval() != interval) {
        tickTimer_.start(interval);
        tickSchedule_.restart();
    }
}

void ZumbrelWindow::runPlacedTicks() {
    if (placing_) {
        return;
    }
    tickTimer_.stop();
    placing_ = true;
    nextPlaced_ = tickTiming_->firstTick(std::chrono::steady_clock::now());
    armPlacedTimer();
}

void ZumbrelWindow::setTickTiming(TickTiming* timing) {
    tickTiming_ = timing;
    chosenInterval_ = form_.timer().interval;
    tickTimingChanged();
}

void ZumbrelWindow::tickTimingChanged() {
    // Whoever places the ticks now, the next one follows from the change.
    placing_ = false;
    placedTimer_.stop();
    nextPlaced_.reset();
    tickTimer_.stop();
    runTimerAsForm();
}

void ZumbrelWindow::setRunning(bool running) {
    if (form_.ended() || form_.timer().enabled == running) {
        return;
    }
    if (auto* button =
            qobject_cast<QAbstractButton*>(controls_.value(controlObjectName("Command1")))) {
        button->click();
    }
}

void ZumbrelWindow::setTickInterval(std::int32_t interval) {
    if (form_.ended() || form_.timer().interval == interval) {
        return;
    }
    chosenInterval_ = interval;
    form_.setTimerInterval(interval);
    showFormState();
    emit sceneChanged();
}

void ZumbrelWindow::reportTransport(bool running) {
    if (running != transportRunning_) {
        transportRunning_ = running;
        const auto now = std::chrono::steady_clock::now();
        midiBackend_.transportChanged(running, now);
        if (tickTiming_ != nullptr) {
            tickTiming_->transportChanged(running, now);
        }
    }
}

} // namespace zumbrel
