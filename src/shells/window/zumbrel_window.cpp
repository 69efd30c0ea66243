/*
 * Shows the session's form in a window of fixed size and turns shortcuts, drops and wake-ups into
 * calls on the session. Edits, scene openings and quitting go in through session_.apply. As the
 * session's shell, the window copies the form into its widgets in stateChanged and sets its timer
 * in wakeUpChanged, which leads back to the session through runDue. While a MIDI controller is
 * being learned, the event filter keeps mouse clicks from the controls.
 */
#include "shells/window/zumbrel_window.h"

#include "scene/scene_file.h"
#include "shells/window/control_widgets.h"
#include "shells/window/widget_style.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QSocketNotifier>

#include <algorithm>
#include <optional>

namespace zumbrel {

namespace {

// The first local scene file among dragged or dropped data, empty when there is none.
QString droppedSceneFile(const QMimeData* data) {
    if (data == nullptr) {
        return {};
    }
    for (const QUrl& url : data->urls()) {
        const QString file = url.toLocalFile();
        // toLocalFile is empty for a URL that names no local file. The suffix is compared with its
        // case.
        if (!file.isEmpty() && file.endsWith(toQString(sceneFileSuffix))) {
            return file;
        }
    }
    return {};
}

} // namespace

ZumbrelWindow::ZumbrelWindow(MidiBackend& midiBackend, std::filesystem::path dataDirectory,
                             QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      session_(midiBackend, std::move(dataDirectory), std::chrono::steady_clock::now) {
    const WindowLayout& window = windowLayout();
    setWindowTitle(toQString(window.caption));
    setFixedSize(twipsToPixels(window.clientWidth), twipsToPixels(window.clientHeight));
    setAcceptDrops(true);
    const ControlLayout standard{};
    setFont(controlFont(standard.fontFamily, standard.fontPoints));

    buildControls();
    // Must follow buildControls: the shortcuts look their buttons up in controls_ and throw when
    // one is missing.
    addShortcuts();

    wakeTimer_.setTimerType(Qt::PreciseTimer);
    // Each firing is for one wake-up; wakeUpChanged starts the timer again for the next.
    wakeTimer_.setSingleShot(true);
    connect(&wakeTimer_, &QTimer::timeout, this, &ZumbrelWindow::runDue);
    endProgram_ = [this] {
        hide();
        QCoreApplication::exit(0);
    };
    // Comes after the controls are built, because stateChanged uses scaleGroup_, introLabel_ and
    // playfieldBox_ without building them.
    session_.setShell(this);
    // The toolkit's timers wake the window's thread late on a busy machine: the own timer's
    // ticks run ahead of their due time, so that their notes reach the output before it.
    session_.tickClock().setOwnTicksRunAhead(true);
}

ZumbrelWindow::~ZumbrelWindow() {
    // session_ is destroyed only after this body, so the shell is cleared first to keep it from
    // calling into a window that is partly gone.
    session_.setShell(nullptr);
}

void ZumbrelWindow::load() {
    session_.load();
}

void ZumbrelWindow::setEndProgram(std::function<void()> endProgram) {
    endProgram_ = std::move(endProgram);
}

// Does nothing once the form has ended, so a close event that follows the ending does not quit a
// second time.
void ZumbrelWindow::sayByeBye() {
    if (form().ended()) {
        return;
    }
    session_.apply(Action::quit());
}

void ZumbrelWindow::undoEdit() {
    session_.apply(Action::undo());
}

void ZumbrelWindow::redoEdit() {
    session_.apply(Action::redo());
}

// The session gets the file through the action; the name serves the title alone.
void ZumbrelWindow::openScene(const SceneState& scene, const QString& name,
                              const std::string& file) {
    session_.apply(Action::open(scene, file));
    showSceneName(name);
}

void ZumbrelWindow::showSceneName(const QString& name) {
    sceneName_ = name;
    showTitle();
}

// The learning prompt stands in for the scene's name without touching sceneName_, so the name
// returns at the next call after learning ends. A target that outsideControl does not know gets
// the general prompt.
void ZumbrelWindow::showTitle() {
    QString name = sceneName_;
    if (learning()) {
        const std::optional<ControlMember> target = controller_->target();
        const OutsideControl* control = target ? outsideControl(*target) : nullptr;
        name = control != nullptr ? QStringLiteral("MIDI learn: move a knob or press a pad for ") +
                                        QString::fromStdString(control->name)
                                  : QStringLiteral("MIDI learn: click a control, then move a knob");
    }
    const QString caption = toQString(windowLayout().caption);
    setWindowTitle(name.isEmpty() ? caption : name + QStringLiteral(" \u2014 ") + caption);
}

void ZumbrelWindow::setControllerInput(ControllerInput* controller) {
    controller_ = controller;
    if (controller_ != nullptr) {
        // Refreshes both places that show learning: the title, and the frame drawn in paintEvent.
        // The callback holds this window, so it must not be called after the window is gone.
        controller_->setLearnChanged([this] {
            showTitle();
            update();
        });
    }
}

// Without a controller the request is dropped, so Ctrl+M has no effect.
void ZumbrelWindow::setLearning(bool learning) {
    if (controller_ != nullptr) {
        controller_->setLearning(learning);
    }
}

// A negative descriptor leaves nothing to watch. Otherwise the window owns the notifier, and the
// descriptor has to stay open as long as the notifier watches it.
void ZumbrelWindow::answerDoorbell(Doorbell& doorbell) {
    if (doorbell.descriptor() < 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(doorbell.descriptor(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &ZumbrelWindow::runDue);
}

bool ZumbrelWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Releases and double clicks are held back along with presses, so that a control does not get
    // the release of a press it never saw.
    if (!learning() || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
                        type != QEvent::MouseButtonDblClick)) {
        return QWidget::eventFilter(watched, event);
    }
    // While learning, a click chooses the control and does nothing to the toy.
    const QVariant id = watched->property("zumbrelControl");
    if (type == QEvent::MouseButtonPress && id.isValid()) {
        const ControlMember control{static_cast<ControlId>(id.toInt()),
                                    watched->property("zumbrelMember").toInt()};
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // A left press chooses any control that carries an id, while another button removes a
            // binding only where outsideControl knows the control.
            controller_->chooseTarget(control);
        } else if (outsideControl(control) != nullptr) {
            controller_->removeBinding(control);
        }
    }
    return true;
}

void ZumbrelWindow::stateChanged() {
    // The widgets are brought up to date before the signal, so its receivers find them matching
    // the form.
    showFormState();
    emit sceneChanged();
}

void ZumbrelWindow::wakeUpChanged() {
    const std::optional<Session::TimePoint> wake = session_.nextWakeUp();
    if (!wake) {
        wakeTimer_.stop();
        return;
    }
    // Never early: the timer counts whole milliseconds.
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(*wake - std::chrono::steady_clock::now());
    // Starting a running timer replaces its earlier wait. With 2.3 ms left it waits 3 ms; an
    // overdue time gives a negative wait, which is raised to 0 so that it fires as soon as the
    // event loop allows.
    wakeTimer_.start(std::max(wait, std::chrono::milliseconds(0)));
}

void ZumbrelWindow::wakeSoon() {
    // From any thread: the session runs on this one.
    QMetaObject::invokeMethod(this, &ZumbrelWindow::runDue, Qt::QueuedConnection);
}

// The timer, the doorbell and wakeSoon all lead here.
void ZumbrelWindow::runDue() {
    // The session says when it next wants to run, also when this was too early.
    session_.runDue(std::chrono::steady_clock::now());
}

void ZumbrelWindow::sessionEnding() {
    emit aboutToEnd();
}

void ZumbrelWindow::showKeyHelp() {
    showKeyHelpDialog(this, keyBindings_);
}

// Each key gets its own shortcut, but they share one entry in keyBindings_: redo has two keys and
// one meaning.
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
        // Qt delivers the drop only if the drag was accepted on entering.
        event->acceptProposedAction();
    }
}

void ZumbrelWindow::dropEvent(QDropEvent* event) {
    const QString file = droppedSceneFile(event->mimeData());
    if (file.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    // The window only reports the file; opening it is left to whoever receives the signal.
    emit sceneFileDropped(file);
}

void ZumbrelWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(windowLayout().backColour));
    if (learning()) {
        // A frame round the whole window, in the margin the controls leave.
        constexpr int frame = 6;
        const QColor learnColour(230, 40, 160);
        painter.fillRect(QRect(0, 0, width(), frame), learnColour);
        painter.fillRect(QRect(0, height() - frame, width(), frame), learnColour);
        painter.fillRect(QRect(0, 0, frame, height()), learnColour);
        painter.fillRect(QRect(width() - frame, 0, frame, height()), learnColour);
    }
}

void ZumbrelWindow::closeEvent(QCloseEvent* event) {
    // The title bar offers no close button, but a window manager may still close the window.
    sayByeBye();
    event->accept();
}

void ZumbrelWindow::endProgram() {
    // Stopped first, so that no pending wake-up reaches the session while the program ends.
    wakeTimer_.stop();
    if (endProgram_) {
        endProgram_();
    }
}

void ZumbrelWindow::showFormState() {
    for (const CaptionField& field : captionFields(form().captions())) {
        // The intro label shows its caption with its own line breaks and look.
        if (field.control == ControlId::intro) {
            continue;
        }
        for (std::size_t i = 0; i < field.texts.size(); ++i) {
            // The index -1 means a control that is no array, which controlObjectName then names
            // without a suffix.
            showCaption(field.control, field.isArray ? static_cast<int>(i) : -1, field.texts[i]);
        }
    }
    if (QAbstractButton* selected = scaleGroup_->button(form().selectedScale())) {
        // setChecked does not emit clicked, the signal routeEvents listens to, so showing the
        // scale does not send it back to the session as a click.
        selected->setChecked(true);
    }
    showIntroLabel();
    playfieldBox_->refresh(session_.takePaintedArea());
}

// Text is set only when it differs, which also spares a line edit its cursor and selection. When
// no widget has the name, every cast gives null and nothing happens.
void ZumbrelWindow::showCaption(ControlId control, int index, const std::string& caption) {
    QWidget* widget = controls_.value(controlObjectName(control, index));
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
    const IntroLabelState& state = form().introLabel();
    const QString text = displayText(form().captions().label2);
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
    // isHidden tells the label's own setting, whereas isVisible would also be false while the
    // window is not shown. The two values are equal exactly when they disagree in meaning: hidden
    // true and visible true calls for showing it.
    if (introLabel_->isHidden() == state.visible) {
        introLabel_->setVisible(state.visible);
    }
}

} // namespace zumbrel
