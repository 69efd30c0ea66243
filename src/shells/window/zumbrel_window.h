#pragma once

#include "form/form.h"
#include "scene/journal.h"
#include "shells/window/key_help.h"
#include "shells/window/tick_timing.h"
#include "time/tick_schedule.h"

#include <QHash>
#include <QTimer>
#include <QWidget>

#include <chrono>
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

// The main window: builds every control from the layout table, hands each event to the form's
// handler and shows the form's state after every event and tick. All logic lives in the form.
class ZumbrelWindow final : public QWidget, private FormHost {
    Q_OBJECT
public:
    // Data files are read from `dataDirectory`, the current directory when empty.
    explicit ZumbrelWindow(MidiBackend& midiBackend, std::filesystem::path dataDirectory = {},
                           QWidget* parent = nullptr);

    // Start-up; run before the window is first shown. Throws DataFileError.
    void load();

    // What ending the program does; by default the window hides and the event loop ends with
    // status 0.
    void setEndProgram(std::function<void()> endProgram);

    const ZumbrelForm& form() const { return form_; }
    // The MIDI channels the voices play on.
    void setVoiceChannels(const VoiceChannels& channels) { form_.setVoiceChannels(channels); }
    const QTimer& tickTimer() const { return tickTimer_; }
    std::int64_t ticksRun() const { return ticksRun_; }

    // From now on every action of the player and the tick clock go to `journal`, which starts
    // with the scene as it stands.
    void startJournal(JournalWriter& journal);

    // Opens a kept scene as the player does; `name` goes before the window's caption.
    void openScene(const SceneState& scene, const QString& name, const std::string& file);
    // The name of the scene shown in the title; empty for none.
    void showSceneName(const QString& name);

    // From now on `timing` (which outlives the window) places the ticks whenever it says so;
    // nullptr for the window's own timer alone.
    void setTickTiming(TickTiming* timing);
    // The tick timing began or ceased to place the ticks: the next tick follows the change.
    void tickTimingChanged();
    // Starts or stops the balls as the Start/Stop button does, unless they already are so: for
    // a transport shared with other programs or gear.
    void setRunning(bool running);
    // Sets the form's tick interval to follow a tempo kept outside the toy; unlike a click on
    // the tempo strip, it is not passed back to the tick timing as the player's choice.
    void setTickInterval(std::int32_t interval);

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

private:
    void endProgram() override;
    void sessionEnding() override;

    // Runs what the player asked for at this moment: noted in the journal, its messages due
    // now, the window showing the outcome.
    void runAction(JournalEntry entry, const std::function<void()>& action);
    void noteTicksInJournal(std::chrono::steady_clock::time_point now);

    void buildControls();
    // Space is Start/Stop, Escape is Silence and Ctrl+Q is Bye bye; Ctrl+Z and Ctrl+Shift+Z or
    // Ctrl+Y undo and redo; F1 lists them all.
    void addShortcuts();
    QWidget* createControl(const ControlLayout& control, QWidget* parent);
    QWidget* createPictureBox(const ControlLayout& control, QWidget* parent);
    QWidget* createLabel(const ControlLayout& control, QWidget* parent);
    void placeControl(QWidget* widget, const ControlLayout& control, QWidget* parent);
    // Sends the widget's clicks and presses to the control's handlers in the routing table.
    void routeEvents(QWidget* widget, const ControlLayout& control);

    void tick();
    // Runs one tick whose messages are due at `due`.
    void runTick(std::chrono::steady_clock::time_point due, std::chrono::nanoseconds interval);
    void runPlacedTick();
    // Sets the single-shot timer for the next placed tick, or to ask again shortly.
    void armPlacedTimer();
    void showFormState();
    void showCaption(std::string_view name, int index, const std::string& caption);
    void showIntroLabel();
    void runTimerAsForm();
    void runOwnTimer(std::int32_t interval);
    void runPlacedTicks();
    // Tells the output when the balls start or stop moving.
    void reportTransport(bool running);

    MidiBackend& midiBackend_;
    ZumbrelForm form_;
    TickSchedule tickSchedule_;
    bool transportRunning_ = false;
    QHash<QString, QWidget*> controls_;
    QButtonGroup* scaleGroup_ = nullptr;
    PlayfieldBox* playfieldBox_ = nullptr;
    QLabel* introLabel_ = nullptr;
    QTimer tickTimer_;
    // Ticks placed by the tick timing: one single-shot timer for the next.
    TickTiming* tickTiming_ = nullptr;
    QTimer placedTimer_;
    bool placing_ = false;
    std::optional<PlacedTick> nextPlaced_;
    std::int32_t chosenInterval_ = 0; // the form's interval the timing last heard of
    std::function<void()> endProgram_;
    std::vector<KeyBinding> keyBindings_;
    JournalWriter* journal_ = nullptr;
    std::int64_t ticksRun_ = 0;
    std::chrono::steady_clock::time_point lastJournalProgress_;
};

} // namespace zumbrel
