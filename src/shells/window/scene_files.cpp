/*
 * Moves scenes between files and the window: open reads a file and hands the scene to openRead,
 * which also takes a scene read earlier, as at start-up. Both this way and a successful save end
 * in adopt, which sets the file that a later save writes to without asking. Apart from that, a
 * timer and the window's ending write to a separate autosave file, if there is one and the scene
 * has changed since the last such write.
 */
#include "shells/window/scene_files.h"

#include "shells/window/widget_style.h"
#include "shells/window/zumbrel_window.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace zumbrel {

namespace {

QString fileFilter() {
    return QStringLiteral("Zumbrel scenes (*%1)").arg(toQString(sceneFileSuffix));
}

// Only the part after the last dot is cut off: "a.b.c" gives "a.b".
QString sceneName(const QString& file) {
    return QFileInfo(file).completeBaseName();
}

} // namespace

SceneFiles::SceneFiles(ZumbrelWindow& window, std::filesystem::path autosaveFile)
    : QObject(&window), window_(window) {
    // With an empty path autosave_ stays null: the timer still runs, but autosave returns at once
    // and no opened file counts as the autosave.
    if (!autosaveFile.empty()) {
        autosave_ = std::make_unique<AutosaveWriter>(std::move(autosaveFile));
    }
    connect(&window_, &ZumbrelWindow::sceneChanged, this, [this] { changedSinceAutosave_ = true; });
    // Direct: the scene is written before the ending goes on.
    connect(
        &window_, &ZumbrelWindow::aboutToEnd, this, [this] { autosave(true); },
        Qt::DirectConnection);
    connect(&window_, &ZumbrelWindow::sceneFileDropped, this, &SceneFiles::open);
    connect(&autosaveTimer_, &QTimer::timeout, this, [this] { autosave(false); });
    autosaveTimer_.start(autosaveInterval);

    window_.addKeyBinding({QKeySequence(Qt::CTRL | Qt::Key_O)}, QStringLiteral("Open a scene"),
                          [this] { openWithDialog(); });
    window_.addKeyBinding({QKeySequence(Qt::CTRL | Qt::Key_S)},
                          QStringLiteral("Save the scene (asks for a name the first time)"),
                          [this] { save(); });
    window_.addKeyBinding({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
                          QStringLiteral("Save the scene under a new name"), [this] { saveAs(); });
}

SceneFiles::~SceneFiles() = default;

bool SceneFiles::open(const QString& file) {
    SceneState scene;
    try {
        // The file is read before the window is touched, so one that cannot be used leaves the
        // scene and file_ as they were.
        scene = readSceneFile(file.toStdString(), sceneGeometry(window_.form().playfield()));
    } catch (const SceneFileError& error) {
        showProblem(QString::fromStdString(error.what()));
        return false;
    }
    openRead(scene, file);
    return true;
}

void SceneFiles::openRead(const SceneState& scene, const QString& file) {
    // An opened autosave becomes a scene without a name: file_ is left empty, so the next Ctrl+S
    // asks for a name instead of writing over the autosave.
    const bool isAutosave =
        autosave_ && std::filesystem::path(file.toStdString()) == autosave_->file();
    window_.openScene(scene, {}, file.toStdString());
    adopt(isAutosave ? QString() : file);
}

void SceneFiles::openWithDialog() {
    const QString file = askForFile(Question::Open, file_);
    if (!file.isEmpty()) {
        open(file);
    }
}

bool SceneFiles::save() {
    return file_.isEmpty() ? saveAs() : saveTo(file_);
}

bool SceneFiles::saveAs() {
    QString file = askForFile(Question::SaveAs, file_);
    // A cancelled dialog gives an empty name: nothing is written and file_ keeps its value.
    if (file.isEmpty()) {
        return false;
    }
    if (QFileInfo(file).suffix().isEmpty()) {
        file += toQString(sceneFileSuffix);
    }
    return saveTo(file);
}

bool SceneFiles::saveTo(const QString& file) {
    // An empty string means the file was written. Only then does file_ change, so a failed save
    // under a new name leaves Ctrl+S on the old file.
    if (const std::string error = writeSceneFile(file.toStdString(), window_.form().scene());
        !error.empty()) {
        showProblem(QString::fromStdString(error));
        return false;
    }
    adopt(file);
    return true;
}

void SceneFiles::adopt(const QString& file) {
    file_ = file;
    window_.showSceneName(file.isEmpty() ? QString() : sceneName(file));
}

void SceneFiles::autosave(bool wait) {
    if (!autosave_ || !changedSinceAutosave_) {
        return;
    }
    // Cleared before the scene is written, so that a change reported later sets it again and the
    // next timer tick writes once more.
    changedSinceAutosave_ = false;
    std::string contents = encodeScene(window_.form().scene());
    if (wait) {
        autosave_->writeNow(contents);
    } else {
        autosave_->writeLater(std::move(contents));
    }
}

QString SceneFiles::askForFile(Question question, const QString& suggestion) {
    if (ask_) {
        return ask_(question, suggestion);
    }
    if (question == Question::Open) {
        return QFileDialog::getOpenFileName(&window_, QStringLiteral("Open a scene"), suggestion,
                                            fileFilter());
    }
    return QFileDialog::getSaveFileName(&window_, QStringLiteral("Save the scene"), suggestion,
                                        fileFilter());
}

void SceneFiles::showProblem(const QString& problem) {
    if (show_) {
        show_(problem);
        return;
    }
    // Plain text: the message quotes the file's name and contents, which are no markup.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Zumbrel"), problem, QMessageBox::Ok,
                    &window_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace zumbrel
