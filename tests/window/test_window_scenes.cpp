// Scene files in the window: Ctrl+S and Ctrl+O through the file questions, a drop, a bad file
// that changes nothing, undo and redo from the keyboard, the help of F1, and the autosave at
// the ending.
#include "window_test_support.h"

#include "form/control_hints.h"
#include "scene/scene_file.h"
#include "shells/window/scene_files.h"
#include "support/temporary_directory.h"

#include <QDialog>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include <fstream>

using namespace zumbrel;
using zumbrel::testing::ShownWindow;
using zumbrel::testing::ShownWindowTest;

// Each test calls prepare() first, then works the window with keys and clicks while the members
// below play the user's part: nextAnswer_ replies to file questions and problems_ gathers the
// messages. Results are judged by comparing whole scenes or pixels taken before and after.
class WindowScenesTest : public ShownWindowTest {
    Q_OBJECT

    std::unique_ptr<TemporaryDirectory> folder_;
    // Belongs to the window that is current when it is made, so a test that replaces shown_ has to
    // make a new one.
    SceneFiles* files_ = nullptr;
    // Must be set before the key that brings up a file question.
    QString nextAnswer_;
    QStringList problems_;

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(shown_->window.windowHandle(), key, modifiers);
    }

    QString inFolder(const char* name) const {
        return QString::fromStdString((folder_->path() / name).string());
    }

    // Leaves the toy stopped in a state unlike the one at start-up: blocks seeded and at least
    // five ticks run. The second click on Start stops it, so the scene holds still while tests
    // compare it.
    void seedAndRun() {
        ShownWindow& s = *shown_;
        s.clickCentre(ControlId::seed);
        s.clickCentre(ControlId::start);
        QTRY_VERIFY(s.window.session().ticksRun() >= 5);
        s.clickCentre(ControlId::start);
    }

    // Every test starts with a fresh folder and the window's scene files answered by the test.
    void prepare() {
        folder_ = std::make_unique<TemporaryDirectory>();
        files_ = new SceneFiles(shown_->window, folder_->path() / "state" / "autosave.zumbrel");
        // The answer is read when the question comes, not when the handler is set, so tests can
        // change it between keys. The kind of question is ignored: opening and saving get the same
        // answer.
        files_->setAskForFile([this](SceneFiles::Question, const QString&) { return nextAnswer_; });
        // Collecting the messages lets a test check how many there were as well as their words.
        files_->setShowProblem([this](const QString& problem) { problems_ << problem; });
        problems_.clear();
    }

private slots:
    void savedSceneOpensAgainAndNamesTheWindow() {
        prepare();
        ShownWindow& s = *shown_;
        seedAndRun();
        // A copy, so later changes in the window do not reach it.
        const SceneState kept = s.window.form().scene();
        nextAnswer_ = inFolder("party"); // the suffix is added
        press(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(std::filesystem::exists(folder_->path() / "party.zumbrel"));
        QVERIFY(s.window.windowTitle().startsWith(
            QStringLiteral("party \u2014 Zumbrel! : A Sound Toy")));

        s.clickCentre(ControlId::clear);
        // Makes sure that clearing did change the scene; otherwise the comparison after opening
        // would prove nothing.
        QVERIFY(s.window.form().scene() != kept);
        nextAnswer_ = inFolder("party.zumbrel");
        press(Qt::Key_O, Qt::ControlModifier);
        // Opening takes everything back, the random sequence's place too.
        QCOMPARE(s.window.form().scene(), kept);
        QVERIFY(problems_.isEmpty());

        // Ctrl+S saves under the same name without asking again.
        nextAnswer_.clear();
        s.clickCentre(ControlId::border);
        press(Qt::Key_S, Qt::ControlModifier);
        // The scene is read back from the disk after the border click, so a save that asked again,
        // and got the empty answer, could not pass by leaving a stale file behind.
        const SceneState reread = readSceneFile(folder_->path() / "party.zumbrel",
                                                sceneGeometry(s.window.form().playfield()));
        QCOMPARE(reread, s.window.form().scene());
    }

    void droppedSceneFileOpens() {
        prepare();
        ShownWindow& s = *shown_;
        seedAndRun();
        const SceneState kept = s.window.form().scene();
        // An empty string is the result for a successful write; on failure the comparison prints
        // the text that came back.
        QCOMPARE(writeSceneFile(folder_->path() / "dropped.zumbrel", kept), std::string());
        s.clickCentre(ControlId::clear);

        // The events keep only a pointer to this data, so it must outlive both of them.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(inFolder("dropped.zumbrel"))});
        // sendEvent() delivers at once, so the two events stand in for a whole drag and no waiting
        // is needed.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&s.window, &enter);
        // In a real drag Qt sends the drop only if the enter was accepted. Sending it by hand
        // skips that rule, so acceptance is checked on its own.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&s.window, &drop);
        QCOMPARE(s.window.form().scene(), kept);
        QVERIFY(s.window.windowTitle().startsWith(QStringLiteral("dropped \u2014")));
    }

    void badSceneShowsWhatIsWrongAndChangesNothing() {
        prepare();
        ShownWindow& s = *shown_;
        seedAndRun();
        const SceneState before = s.window.form().scene();
        const QString title = s.window.windowTitle();
        // The stream is a temporary that is closed at the end of this statement, so the file is
        // complete before Ctrl+O reads it. The format name is the right one; only the version is
        // wrong.
        std::ofstream((folder_->path() / "bad.zumbrel").string())
            << R"({"format": "zumbrel-scene", "version": 7})";
        nextAnswer_ = inFolder("bad.zumbrel");
        press(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(problems_.size(), 1);
        // The message must begin with the full path and then name the field at fault.
        QVERIFY2(
            problems_.front().startsWith(inFolder("bad.zumbrel") + QStringLiteral(": version")),
            qPrintable(problems_.front()));
        QCOMPARE(s.window.form().scene(), before);
        QCOMPARE(s.window.windowTitle(), title);
    }

    // The blocks alone: the raster with every ball's disc painted black.
    std::vector<Colour> blocks() const {
        // The toy must be stopped between two results that are compared: the discs leave black
        // areas, and balls that had moved would blank other pixels.
        const ZumbrelForm& form = shown_->window.form();
        // Erasing works on a copy, so the window's own raster keeps its balls.
        Playfield copy = form.playfield();
        // Voices count from 1 here, while the indices of their controls count from 0.
        for (int i = 1; i <= 3; ++i) {
            eraseBall(form.voice(i), copy);
        }
        eraseBall(form.conductor(), copy);
        return copy.pixels();
    }

    void undoAndRedoOfClearAndSeedRestoreEveryPixel() {
        prepare();
        ShownWindow& s = *shown_;
        seedAndRun();
        const auto seeded = blocks();
        s.clickCentre(ControlId::clear);
        const auto cleared = s.window.form().playfield().pixels();
        press(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(blocks() == seeded);
        // The whole raster is compared this time, balls included, since the toy has stood still
        // since the clear.
        press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(s.window.form().playfield().pixels() == cleared);
        // Goes back to the seeded blocks, so the second seeding starts from them and its undo has
        // to return there.
        press(Qt::Key_Z, Qt::ControlModifier);
        s.clickCentre(ControlId::seed);
        const auto seededTwice = blocks();
        press(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(blocks() == seeded);
        // The other redo key, so both are covered by this test.
        press(Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(blocks() == seededTwice);
    }

    void f1ListsEveryKey() {
        prepare();
        ShownWindow& s = *shown_;
        press(Qt::Key_F1);
        // The dialog is found straight after the key press, so F1 has to open it without blocking
        // until it is closed.
        auto* help = s.window.findChild<QDialog*>(QStringLiteral("keyHelp"));
        QVERIFY(help != nullptr);
        QStringList texts;
        for (const QLabel* label : help->findChildren<QLabel*>()) {
            texts << label->text();
        }
        // The keys may be spread over several labels, so all texts are joined before the search.
        const QString all = texts.join('\n');
        for (const char* key : {"Space", "Esc", "Ctrl+Q", "Ctrl+Z", "Ctrl+Shift+Z or Ctrl+Y",
                                "Ctrl+O", "Ctrl+S", "Ctrl+Shift+S", "F1"}) {
            QVERIFY2(all.contains(QString::fromUtf8(key)), key);
        }
        press(Qt::Key_F1); // shows the same dialog, not a second one
        QCOMPARE(s.window.findChildren<QDialog*>(QStringLiteral("keyHelp")).size(), 1);
    }

    void hintsOfThePlayfieldAndClearNameUndo() {
        QVERIFY(controlHint(ControlId::playfield).find("Ctrl+Z") != std::string_view::npos);
        QVERIFY(controlHint(ControlId::clear).find("Ctrl+Z") != std::string_view::npos);
    }

    void endingWritesTheAutosaveOnlyAfterAChange() {
        prepare();
        ShownWindow& s = *shown_;
        const auto autosave = folder_->path() / "state" / "autosave.zumbrel";
        // Nothing has been touched since the window was shown, so this ending must leave no file.
        s.window.sayByeBye();
        QVERIFY(!std::filesystem::exists(autosave));

        // The first window has already ended, so the second half needs a new one, with new scene
        // files on the same autosave path.
        shown_ = std::make_unique<ShownWindow>();
        QVERIFY(shown_->exposed());
        files_ = new SceneFiles(shown_->window, autosave);
        seedAndRun();
        const SceneState kept = shown_->window.form().scene();
        shown_->clickCentre(ControlId::quit);
        QCOMPARE(shown_->ends, 1);
        // This test never creates the state folder, so reading the file back also shows that
        // saving made it. The scene must equal the one kept before the ending.
        QCOMPARE(readSceneFile(autosave, sceneGeometry(shown_->window.form().playfield())), kept);
    }
};

QTEST_MAIN(WindowScenesTest)
#include "test_window_scenes.moc"
