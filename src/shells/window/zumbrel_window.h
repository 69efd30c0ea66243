#pragma once

#include "session/controller_input.h"
#include "session/session.h"
#include "shells/window/key_help.h"

#include <QHash>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <vector>

class QButtonGroup;
class QLabel;
class QDragEnterEvent;
class QDropEvent;

namespace zumbrel {

class PlayfieldBox;
struct ControlLayout;

// The main window: builds every control from the layout table, hands each click and press to
// the session as an action, shows the form's state after every action and tick, and wakes the
// session up when it asks. All logic lives in the session and its form.
class ZumbrelWindow final : public QWidget, private SessionShell {
    Q_OBJECT
public:
    // Data files are read from `dataDirectory`, the current directory when empty.
    explicit ZumbrelWindow(MidiBackend& midiBackend, std::filesystem::path dataDirectory = {},
                           QWidget* parent = nullptr);
    ~ZumbrelWindow() override;

    // Start-up; run before the window is first shown. Throws DataFileError.
    void load();

    // What ending the program does; by default the window hides and the event loop ends with
    // status 0.
    void setEndProgram(std::function<void()> endProgram);

    Session& session() { return session_; }
    const Session& session() const { return session_; }
    const ZumbrelForm& form() const { return session_.form(); }
    // Set for when the session next wants to run, while it wants to.
    const QTimer& wakeTimer() const { return wakeTimer_; }

    // Opens a kept scene as the player does; `name` goes before the window's caption.
    void openScene(const SceneState& scene, const QString& name, const std::string& file);
    // The name of the scene shown in the title; empty for none.
    void showSceneName(const QString& name);

    // The MIDI controller the window teaches (Ctrl+M), which outlives its time here; nullptr
    // for none. While learning, a click on a control chooses it and a click of another button
    // removes its binding; neither acts on the toy.
    void setControllerInput(ControllerInput* controller);
    bool learning() const { return controller_ != nullptr && controller_->learning(); }
    void setLearning(bool learning);
    // Runs the session whenever the doorbell rings (news from another thread).
    void answerDoorbell(Doorbell& doorbell);

    // A key binding that the help (F1) lists, in the order bound.
    void addKeyBinding(const QList<QKeySequence>& keys, const QString& meaning,
                       std::function<void()> action);
    const std::vector<KeyBinding>& keyBindings() const { return keyBindings_; }

signals:
    // Something the player did, or a tick, may have changed the scene.
    void sceneChanged();
    // The session is about to end (by "Bye bye", the window manager or a signal), while the
    // scene is still as the player left it.
    void aboutToEnd();
    // A scene file was dropped on the window.
    void sceneFileDropped(const QString& file);

public slots:
    // The one way out, whoever asks: the note-off sweep, then the end of the program.
    void sayByeBye();
    void undoEdit();
    void redoEdit();
    void showKeyHelp();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the session asks of its shell.
    void stateChanged() override;
    void wakeUpChanged() override;
    void wakeSoon() override;
    void sessionEnding() override;
    void endProgram() override;

    // Runs what the session has due now and sets the timer for its next wake-up.
    void runDue();

    void buildControls();
    // Space is Start/Stop, Escape is Silence and Ctrl+Q is Bye bye; Ctrl+Z and Ctrl+Shift+Z or
    // Ctrl+Y undo and redo; F1 lists them all.
    void addShortcuts();
    QWidget* createControl(const ControlLayout& control, QWidget* parent);
    QWidget* createPictureBox(const ControlLayout& control, QWidget* parent);
    QWidget* createLabel(const ControlLayout& control, QWidget* parent);
    void placeControl(QWidget* widget, const ControlLayout& control, QWidget* parent);
    // Sends the widget's clicks and presses to the session as actions on the control.
    void routeEvents(QWidget* widget, const ControlLayout& control);

    void showFormState();
    void showCaption(ControlId control, int index, const std::string& caption);
    void showIntroLabel();
    // The title: the scene's name, or what learning asks for.
    void showTitle();

    Session session_;
    QHash<QString, QWidget*> controls_;
    QButtonGroup* scaleGroup_ = nullptr;
    PlayfieldBox* playfieldBox_ = nullptr;
    QLabel* introLabel_ = nullptr;
    // Fires when the session next wants to run: its next tick, or a tick timing's news.
    QTimer wakeTimer_;
    std::function<void()> endProgram_;
    std::vector<KeyBinding> keyBindings_;
    ControllerInput* controller_ = nullptr;
    QString sceneName_;
};

} // namespace zumbrel
