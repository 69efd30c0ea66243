#pragma once

#include "scene/autosave.h"
#include "scene/scene_file.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace zumbrel {

class ZumbrelWindow;

// The window's scene files: opening (Ctrl+O, a drop), saving (Ctrl+S, Ctrl+Shift+S), the name
// in the title, and the autosave every 30 s and at the ending while the scene has changed.
class SceneFiles final : public QObject {
    Q_OBJECT
public:
    enum class Question { Open, SaveAs };
    // Asks the player for a file; empty when the player declines.
    using AskForFile = std::function<QString(Question, const QString& suggestion)>;
    // Shows a problem to the player.
    using ShowProblem = std::function<void(const QString&)>;

    static constexpr std::chrono::seconds autosaveInterval{30};

    // Without an autosave file (no home folder), nothing is autosaved.
    SceneFiles(ZumbrelWindow& window, std::filesystem::path autosaveFile);
    ~SceneFiles() override;

    void setAskForFile(AskForFile ask) { ask_ = std::move(ask); }
    void setShowProblem(ShowProblem show) { show_ = std::move(show); }

    // Opens a scene file, or shows what is wrong with it and leaves the scene as it was.
    bool open(const QString& file);
    // Opens a scene already read (at start); `file` is its name from now on, unless it is the
    // autosave, which the player never saves over unasked.
    void openRead(const SceneState& scene, const QString& file);

    const QString& currentFile() const { return file_; }

public slots:
    void openWithDialog();
    // Saves under the scene's file, asking for one the first time.
    bool save();
    bool saveAs();
    // Writes the autosave when the scene changed since it was last written; `wait` writes it
    // before returning, otherwise on the writer's own thread.
    void autosave(bool wait = false);

private:
    bool saveTo(const QString& file);
    void adopt(const QString& file);
    QString askForFile(Question question, const QString& suggestion);
    void showProblem(const QString& problem);

    ZumbrelWindow& window_;
    std::unique_ptr<AutosaveWriter> autosave_;
    QTimer autosaveTimer_;
    bool changedSinceAutosave_ = false;
    QString file_;
    AskForFile ask_;
    ShowProblem show_;
};

} // namespace zumbrel
