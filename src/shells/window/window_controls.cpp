// Building the window's controls from the layout table and routing their events to the
// session: the widgets' side of ZumbrelWindow.
#include "form/control_hints.h"
#include "form/event_routes.h"
#include "shells/window/control_widgets.h"
#include "shells/window/widget_style.h"
#include "shells/window/zumbrel_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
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

} // namespace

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
        // Learning a MIDI controller takes the clicks on a control before it sees them.
        widget->setProperty("zumbrelControl", static_cast<int>(control.id));
        widget->setProperty("zumbrelMember", control.index);
        widget->installEventFilter(this);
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
        // Escape leaves MIDI learn before it silences anything.
        const bool silences = id == ControlId::silence;
        addKeyBinding({keys}, QString::fromUtf8(meaning), [this, button, silences] {
            if (silences && learning()) {
                setLearning(false);
                return;
            }
            button->click();
        });
    }
    addKeyBinding({QKeySequence(Qt::CTRL | Qt::Key_M)},
                  QStringLiteral("MIDI learn: click a control, then move a knob or press a pad "
                                 "to bind it (another mouse button removes a binding); Ctrl+M or "
                                 "Escape ends it"),
                  [this] { setLearning(!learning()); });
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

} // namespace zumbrel
