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
    const EventRoute* route = findRoute(control.id, event);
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
    addShortcuts();

    wakeTimer_.setTimerType(Qt::PreciseTimer);
    wakeTimer_.setSingleShot(true);
    connect(&wakeTimer_, &QTimer::timeout, this, &ZumbrelWindow::runDue);
    endProgram_ = [this] {
        hide();
        QCoreApplication::exit(0);
    };
    session_.setShell(this);
}

ZumbrelWindow::~ZumbrelWindow() {
    session_.setShell(nullptr);
}

void ZumbrelWindow::load() {
    session_.load();
}

void ZumbrelWindow::setEndProgram(std::function<void()> endProgram) {
    endProgram_ = std::move(endProgram);
}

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

void ZumbrelWindow::openScene(const SceneState& scene, const QString& name,
                              const std::string& file) {
    session_.apply(Action::open(scene, file));
    showSceneName(name);
}

void ZumbrelWindow::showSceneName(const QString& name) {
    const QString caption = toQString(windowLayout().caption);
    setWindowTitle(name.isEmpty() ? caption : name + QStringLiteral(" \u2014 ") + caption);
}

void ZumbrelWindow::stateChanged() {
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
    wakeTimer_.start(std::max(wait, std::chrono::milliseconds(0)));
}

void ZumbrelWindow::wakeSoon() {
    // From any thread: the session runs on this one.
    QMetaObject::invokeMethod(this, &ZumbrelWindow::runDue, Qt::QueuedConnection);
}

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
    wakeTimer_.stop();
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
        if (control.parent) {
            parent = controls_.value(controlObjectName(*control.parent));
            if (parent == nullptr) {
                throw std::logic_error("control " + controlName(control.id) +
                                       " lies in a box that is not built yet");
            }
        }
        QWidget* widget = createControl(control, parent);
        placeControl(widget, control, parent);
        routeEvents(widget, control);
        widget->setToolTip(toQString(controlHint(control.id)));
        controls_.insert(widget->objectName(), widget);
    }
}

void ZumbrelWindow::addShortcuts() {
    // A key clicks its button, so it takes the button's whole path: Ctrl+Q plays the closing
    // sweep as "Bye bye" does. Window shortcuts act wherever the focus lies in the window.
    const std::array<std::tuple<QKeySequence, ControlId, const char*>, 3> buttons{{
        {QKeySequence(Qt::Key_Space), ControlId::start, "Start or stop the balls"},
        {QKeySequence(Qt::Key_Escape), ControlId::silence, "Silence: stop every sounding note"},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), ControlId::quit, "Bye bye: silence and quit"},
    }};
    for (const auto& [keys, id, meaning] : buttons) {
        auto* button = qobject_cast<QAbstractButton*>(controls_.value(controlObjectName(id)));
        if (button == nullptr) {
            throw std::logic_error("no button " + controlName(id) + " for a shortcut");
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
    if (control.id == ControlId::playfield) {
        playfieldBox_ = new PlayfieldBox(form().playfield(), parent);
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
    if (control.id == ControlId::intro) {
        introLabel_ = label;
        label->setWordWrap(true);
    }
    return label;
}

void ZumbrelWindow::routeEvents(QWidget* widget, const ControlLayout& control) {
    const auto runRoute = [this, member = control.index](const EventRoute* route, Press press) {
        session_.apply(route->event == ControlEvent::Click
                           ? Action::click(route->control, member, press)
                           : Action::mouseDown(route->control, member, press));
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
    widget->setObjectName(controlObjectName(control.id, control.index));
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

void ZumbrelWindow::showFormState() {
    for (const CaptionField& field : captionFields(form().captions())) {
        // The intro label shows its caption with its own line breaks and look.
        if (field.control == ControlId::intro) {
            continue;
        }
        for (std::size_t i = 0; i < field.texts.size(); ++i) {
            showCaption(field.control, field.isArray ? static_cast<int>(i) : -1, field.texts[i]);
        }
    }
    if (QAbstractButton* selected = scaleGroup_->button(form().selectedScale())) {
        selected->setChecked(true);
    }
    showIntroLabel();
    playfieldBox_->refresh(session_.takePaintedArea());
}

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
    if (introLabel_->isHidden() == state.visible) {
        introLabel_->setVisible(state.visible);
    }
}

} // namespace zumbrel
