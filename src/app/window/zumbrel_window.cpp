/*
 * Builds the window's widgets from the layout table and joins them to the form, which holds the
 * state of the program. An event travels one way round: a widget's signal calls a handler of the
 * form, and showFormState then copies captions, selected scale, intro label, painted area and
 * timer settings back to the widgets. Timer ticks take the same path, after the MIDI output has
 * been told when their notes are due. Widgets are found again through controls_, keyed by object
 * name. Construction builds the controls, but load() must run before the form's loaded state is
 * shown.
 */
#include "app/window/zumbrel_window.h"

#include "app/event_routes.h"
#include "app/window/control_widgets.h"
#include "app/window/widget_style.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace zumbrel {

namespace {

// The length is passed on because a string_view need not end in a null character.
QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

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
    // Any other negative value gives no colour, and applyColours then leaves that palette entry as
    // it was.
    return std::nullopt;
}

void applyColours(QWidget* widget, const ControlLayout& control) {
    QPalette palette = widget->palette();
    if (const auto back = shownColour(control.backColour)) {
        palette.setColor(widget->backgroundRole(), *back);
        // Without this a child widget such as a label lets its parent show through, and the
        // palette's background colour would not be seen.
        widget->setAutoFillBackground(true);
    }
    if (const auto text = shownColour(control.textColour)) {
        palette.setColor(widget->foregroundRole(), *text);
    }
    widget->setPalette(palette);
}

// The form's handlers for this member of a control, or nullptr where it has none.
template <typename Route> const Route* routeFor(const Route* route, const ControlLayout& control) {
    // A route with members fits only a control with an index, and one without members only a
    // control that stands alone. With members at 4, index 2 gets the route and index -1 gets
    // nullptr; with members at 0 it is the other way round.
    return route != nullptr && (route->members > 0) == (control.index >= 0) ? route : nullptr;
}

Qt::Alignment labelAlignment(TextAlignment alignment) {
    return (alignment == TextAlignment::Centre ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
}

} // namespace

ZumbrelWindow::ZumbrelWindow(MidiBackend& midiBackend, std::filesystem::path dataDirectory,
                             QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      midiBackend_(midiBackend), form_(midiBackend, *this, std::move(dataDirectory)) {
    const WindowLayout& window = windowLayout();
    setWindowTitle(toQString(window.caption));
    setFixedSize(twipsToPixels(window.clientWidth), twipsToPixels(window.clientHeight));
    // A default-constructed entry supplies the font, so the window starts from the same defaults
    // as the layout's controls.
    const ControlLayout standard{};
    setFont(controlFont(standard.fontFamily, standard.fontPoints));

    buildControls();

    // Qt's default coarse timer may be off by about 5% of the interval, some 10 ms at 200 ms,
    // which would be uneven for music.
    tickTimer_.setTimerType(Qt::PreciseTimer);
    connect(&tickTimer_, &QTimer::timeout, this, &ZumbrelWindow::tick);
    // The default ending leaves the event loop with status 0, which main's recording path requires
    // before it writes the file.
    endProgram_ = [this] {
        hide();
        QCoreApplication::exit(0);
    };
}

// An exception from formLoad passes to the caller before anything of the form is shown, so it can
// be reported while the window is still hidden. On success the first showFormState also starts the
// timer if the form has enabled it.
void ZumbrelWindow::load() {
    form_.formLoad();
    showFormState();
}

// Replaces the default ending set in the constructor; with an empty function, endProgram only
// stops the timer.
void ZumbrelWindow::setEndProgram(std::function<void()> endProgram) {
    endProgram_ = std::move(endProgram);
}

// Quit signals and a close by the window manager both come through here, so the form's own handler
// runs in either case instead of the process just exiting.
void ZumbrelWindow::sayByeBye() {
    form_.command10Click();
    showFormState();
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

// If a form handler leads here, showFormState still runs after that handler returns. It is the
// check of form_.ended() in runTimerAsForm that keeps the timer from being started again then.
void ZumbrelWindow::endProgram() {
    tickTimer_.stop();
    if (endProgram_) {
        endProgram_();
    }
}

void ZumbrelWindow::buildControls() {
    // The group must exist before the loop below, since createControl adds each option button to
    // it.
    scaleGroup_ = new QButtonGroup(this);
    scaleGroup_->setExclusive(true);
    // idClicked is sent for clicks by the user but not for setChecked, so showFormState can select
    // a button without calling the form again.
    connect(scaleGroup_, &QButtonGroup::idClicked, this, [this](int index) {
        form_.option1Click(index);
        showFormState();
    });

    // The table lists every box before the controls that lie in it.
    for (const ControlLayout& control : controlLayouts()) {
        QWidget* parent = this;
        if (!control.parent.empty()) {
            parent = controls_.value(controlObjectName(control.parent));
            // A widget created with a null parent would become a separate top-level window, so a
            // wrong order in the table is stopped here.
            if (parent == nullptr) {
                throw std::logic_error("control " + std::string(control.name) +
                                       " lies in a box that is not built yet");
            }
        }
        QWidget* widget = createControl(control, parent);
        placeControl(widget, control, parent);
        // The key is the object name that placeControl has just set, so the insertion has to come
        // after it.
        controls_.insert(widget->objectName(), widget);
    }
}

QWidget* ZumbrelWindow::createControl(const ControlLayout& control, QWidget* parent) {
    switch (control.kind) {
    case ControlKind::PictureBox:
        return createPictureBox(control, parent);
    case ControlKind::Label:
        return createLabel(control, parent);
    case ControlKind::CommandButton:
        return createButton(control, parent);
    case ControlKind::OptionButton: {
        auto* option = new QRadioButton(toQString(control.caption), parent);
        // The group id is the control's index: the same number reaches option1Click and is looked
        // up again from selectedScale() in showFormState.
        scaleGroup_->addButton(option, control.index);
        return option;
    }
    case ControlKind::TextBox:
        return new QLineEdit(toQString(control.caption), parent);
    }
    throw std::logic_error("unknown kind of control");
}

template <typename Widget>
void ZumbrelWindow::routeMouseDowns(Widget* widget, const ControlLayout& control) {
    const MouseDownRoute* route = routeFor(findMouseDownRoute(control.name), control);
    if (route == nullptr) {
        return;
    }
    // The lambda keeps the route pointer, so the route has to outlive the connection. A control
    // that stands alone has index -1, which is passed to the handler as 0; member 3 of an array is
    // passed as 3.
    connect(
        widget, &Widget::pressed, this,
        [this, route, index = std::max(control.index, 0)](std::int16_t button, float x, float y) {
            route->mouseDown(form_, index, button, x, y);
            showFormState();
        });
}

QWidget* ZumbrelWindow::createPictureBox(const ControlLayout& control, QWidget* parent) {
    PictureBox* box = nullptr;
    // showFormState uses playfieldBox_ and introLabel_ directly, so the layout table must contain
    // both Picture1 and Label2.
    if (control.name == "Picture1") {
        playfieldBox_ = new PlayfieldBox(form_.playfield(), parent);
        box = playfieldBox_;
    } else {
        box = new PictureBox(parent);
    }
    routeMouseDowns(box, control);
    return box;
}

QWidget* ZumbrelWindow::createLabel(const ControlLayout& control, QWidget* parent) {
    auto* label = new PressLabel(parent);
    label->setText(toQString(control.caption));
    label->setAlignment(labelAlignment(control.alignment));
    if (control.name == "Label2") {
        introLabel_ = label;
        label->setWordWrap(true);
        // Only a left click steps the pages; every press on the label stays off the playfield.
        connect(label, &PressLabel::pressed, this, [this](std::int16_t button, float, float) {
            if (button == leftButton) {
                form_.label2Click();
                showFormState();
            }
        });
    } else {
        routeMouseDowns(label, control);
    }
    return label;
}

QWidget* ZumbrelWindow::createButton(const ControlLayout& control, QWidget* parent) {
    auto* button = new QPushButton(toQString(control.caption), parent);
    if (const auto* route = routeFor(findClickRoute(control.name), control)) {
        connect(button, &QPushButton::clicked, this,
                [this, route, index = std::max(control.index, 0)] {
                    route->click(form_, index);
                    showFormState();
                });
    }
    return button;
}

void ZumbrelWindow::placeControl(QWidget* widget, const ControlLayout& control, QWidget* parent) {
    widget->setObjectName(controlObjectName(control.name, control.index));
    QRect geometry = pixelRect(control.rect);
    // For example, in a box whose frame is 2 pixels wide, a control laid out at (10, 5) is placed
    // at (12, 7). Controls directly in the window are not shifted.
    if (auto* box = qobject_cast<QFrame*>(parent); box != nullptr && parent != this) {
        // Positions inside a box count from its inner area.
        geometry.translate(box->contentsRect().topLeft());
    }
    widget->setGeometry(geometry);
    widget->setFont(controlFont(control.fontFamily, control.fontPoints));
    applyColours(widget, control);
    // A control hidden explicitly here stays hidden when the window is shown; the others appear
    // together with their parent.
    widget->setVisible(control.visible);
}

void ZumbrelWindow::tick() {
    // The tick's notes are due at its nominal time, whatever the timer's own lateness.
    const std::chrono::milliseconds interval(tickTimer_.interval());
    const auto due = tickSchedule_.next(std::chrono::steady_clock::now(), interval);
    midiBackend_.tickDue(due, interval);
    // The due time holds only while the form's tick runs. It is cleared afterwards so that
    // messages sent by later clicks do not carry the time of a past tick.
    midiBackend_.setDueTime(due);
    form_.timer1Tick();
    midiBackend_.setDueTime(std::nullopt);
    showFormState();
}

// Runs after each handler and copies the whole state, so handlers need not say what they changed.
// Index -1 names a control that stands alone; array members count from 0.
void ZumbrelWindow::showFormState() {
    const FormCaptions& captions = form_.captions();
    showCaption("Command1", -1, captions.command1);
    showCaption("trans", -1, captions.trans);
    showCaption("off", -1, captions.off);
    showCaption("Text3", -1, captions.text3);
    for (int i = 0; i < ZumbrelForm::voiceCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        showCaption("Inst", i, captions.inst[at]);
        showCaption("vol", i, captions.vol[at]);
        showCaption("Command3", i, captions.command3[at]);
        showCaption("Command7", i, captions.command7[at]);
    }
    for (std::size_t i = 0; i < captions.option1.size(); ++i) {
        showCaption("option1", static_cast<int>(i), captions.option1[i]);
    }
    if (QAbstractButton* selected = scaleGroup_->button(form_.selectedScale())) {
        selected->setChecked(true);
    }
    showIntroLabel();
    playfieldBox_->refresh(form_.takePaintedArea());
    runTimerAsForm();
}

// Finds the widget by name and index and sets its text by its Qt type. With no such widget, or one
// of another type, the casts all give nullptr and nothing happens.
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
        // Setting the text of a line edit moves its cursor to the end and clears its undo history,
        // so unchanged text is left alone.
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
    // isHidden() tells whether the label itself was hidden, while isVisible() would also be false
    // just because the window is not shown yet. The two values are opposites when they agree, so
    // equality means a change is needed.
    if (introLabel_->isHidden() == state.visible) {
        introLabel_->setVisible(state.visible);
    }
}

void ZumbrelWindow::runTimerAsForm() {
    const TimerState& timer = form_.timer();
    if (!timer.enabled || timer.interval <= 0 || form_.ended()) {
        tickTimer_.stop();
        reportTransport(false);
        return;
    }
    reportTransport(true);
    // A periodic timer never queues ticks up: a late tick is simply late. A new interval
    // counts from now.
    if (!tickTimer_.isActive() || tickTimer_.interval() != timer.interval) {
        // Starting a running timer begins its interval afresh. If this were done on every call, a
        // click 150 ms into a 200 ms interval would put the next tick off to 350 ms.
        tickTimer_.start(timer.interval);
        // The nominal times of the old run no longer apply, so the schedule starts over together
        // with the timer.
        tickSchedule_.restart();
    }
}

void ZumbrelWindow::reportTransport(bool running) {
    // runTimerAsForm reports after every event; only a change between running and stopped is
    // passed on to the output.
    if (running != transportRunning_) {
        transportRunning_ = running;
        midiBackend_.transportChanged(running, std::chrono::steady_clock::now());
    }
}

} // namespace zumbrel
