#pragma once

#include "form/form.h"
#include "music/tick_schedule.h"

#include <QHash>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>

class QButtonGroup;
class QLabel;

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
    const QTimer& tickTimer() const { return tickTimer_; }

public slots:
    // The one way out, whoever asks: the note-off sweep, then the end of the program.
    void sayByeBye();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void endProgram() override;

    void buildControls();
    // Space is Start/Stop, Escape is Silence and Ctrl+Q is Bye bye.
    void addShortcuts();
    QWidget* createControl(const ControlLayout& control, QWidget* parent);
    QWidget* createPictureBox(const ControlLayout& control, QWidget* parent);
    QWidget* createLabel(const ControlLayout& control, QWidget* parent);
    void placeControl(QWidget* widget, const ControlLayout& control, QWidget* parent);
    // Sends the widget's clicks and presses to the control's handlers in the routing table.
    void routeEvents(QWidget* widget, const ControlLayout& control);

    void tick();
    void showFormState();
    void showCaption(std::string_view name, int index, const std::string& caption);
    void showIntroLabel();
    void runTimerAsForm();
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
    std::function<void()> endProgram_;
};

} // namespace zumbrel
