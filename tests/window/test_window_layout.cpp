/*
 * Checks the window as it stands right after start-up, against the layout table and against
 * literal pixel positions, captions, fonts and colours. Each test reads the window that the base
 * class holds in shown_, finding controls by id and index or by object name. Tests with a partner
 * ending in _data run once per row of that table, and the rows pass object names because the
 * control is looked up afresh in each run. Geometry is compared in logical pixels relative to the
 * parent widget, while colours are read from a grabbed image of the whole window.
 */
#include "window_test_support.h"

#include "form/layout.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace zumbrel;
using zumbrel::testing::ShownWindow;
using zumbrel::testing::ShownWindowTest;

Q_DECLARE_METATYPE(QRect)

namespace {

// Converts a logical point to an image pixel, since a grab on a scaled screen has more pixels than
// the window has units. At ratio 2 the point (12, 60) reads pixel (24, 120); at 1.5 the point (5,
// 5) gives 7.5, which floors to 7.
QColor pixelOf(const QImage& image, QPoint logical) {
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(qFloor(logical.x() * ratio), qFloor(logical.y() * ratio));
}

QColor rgbColour(int r, int g, int b) {
    return QColor(r, g, b);
}

} // namespace

class WindowLayoutTest : public ShownWindowTest {
    Q_OBJECT

private slots:
    void windowIsAFixedDialogWithoutButtons() {
        ZumbrelWindow& window = shown_->window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Zumbrel! : A Sound Toy "));
        QCOMPARE(window.size(), QSize(488, 338));
        // Equal minimum and maximum sizes are what keep the window from being resized.
        QCOMPARE(window.minimumSize(), QSize(488, 338));
        QCOMPARE(window.maximumSize(), QSize(488, 338));

        const Qt::WindowFlags flags = window.windowFlags();
        QCOMPARE(window.windowType(), Qt::Dialog);
        // With this hint Qt drops its default title bar set and uses just the hints given, so the
        // title must be asked for and the four buttons below must be absent.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        for (const Qt::WindowType hint : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                          Qt::WindowMaximizeButtonHint, Qt::WindowSystemMenuHint}) {
            // A failure prints the offending flag in hexadecimal, as it is written in the Qt
            // headers.
            QVERIFY2(!flags.testFlag(hint), QByteArray::number(int(hint), 16));
        }
    }

    void everyControlOfTheTableIsBuiltAndShownAsLaidOut() {
        for (const ControlLayout& layout : controlLayouts()) {
            const QString name = controlObjectName(layout.id, layout.index);
            QWidget* widget = shown_->window.findChild<QWidget*>(name);
            QVERIFY2(widget != nullptr, qPrintable(name));
            // isHidden() tells whether the widget itself was hidden, whatever its parents do, so
            // it can be compared directly with the table's flag.
            QCOMPARE(widget->isHidden(), !layout.visible);
            switch (layout.kind) {
            case ControlKind::PictureBox: {
                auto* box = qobject_cast<PictureBox*>(widget);
                QVERIFY2(box != nullptr, qPrintable(name));
                // Frame style and width matter beyond looks: the 2-pixel frame shifts the children
                // of a box and sets the size of its inner area.
                QCOMPARE(box->frameStyle(), QFrame::Panel | QFrame::Sunken);
                QCOMPARE(box->lineWidth(), 2);
                break;
            }
            case ControlKind::Label:
                // qobject_cast gives null for a widget of another class, so each case proves the
                // concrete type behind the table's kind.
                QVERIFY2(qobject_cast<QLabel*>(widget) != nullptr, qPrintable(name));
                break;
            case ControlKind::OptionButton:
                QVERIFY2(qobject_cast<QRadioButton*>(widget) != nullptr, qPrintable(name));
                break;
            case ControlKind::CommandButton:
                QVERIFY2(qobject_cast<QPushButton*>(widget) != nullptr, qPrintable(name));
                break;
            case ControlKind::TextBox:
                QVERIFY2(qobject_cast<QLineEdit*>(widget) != nullptr, qPrintable(name));
                break;
            }
        }
    }

    void controlsStandWhereTheTwipsPut_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        // Twips at 15 to a pixel; controls in a box count from inside its 2-pixel frame.
        QTest::newRow("playfield")
            << controlObjectName(ControlId::playfield) << QRect(40, 8, 337, 242);
        // Inside the frame the label starts 24 pixels across and 16 down, which is 360 and 240
        // twips; the frame's 2 pixels make it (26, 18).
        QTest::newRow("intro label in the playfield")
            << controlObjectName(ControlId::intro) << QRect(26, 18, 281, 201);
        // 384 pixels are 5760 twips and 144 are 2160.
        QTest::newRow("Start") << controlObjectName(ControlId::start) << QRect(384, 144, 49, 25);
        QTest::newRow("tempo strip")
            << controlObjectName(ControlId::tempo) << QRect(384, 240, 97, 9);
        // Indices count from 0, so 2 is the third voice's bar.
        QTest::newRow("third speed bar")
            << controlObjectName(ControlId::voiceSpeed, 2) << QRect(8, 288, 97, 17);
        QTest::newRow("first instrument label")
            << controlObjectName(ControlId::voiceInstrumentStep, 0) << QRect(224, 256, 25, 17);
        QTest::newRow("tall scale button")
            << controlObjectName(ControlId::scale, 3) << QRect(384, 64, 97, 23);
        QTest::newRow("Bye bye") << controlObjectName(ControlId::quit) << QRect(376, 312, 105, 17);
    }
    void controlsStandWhereTheTwipsPut() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QWidget* widget = shown_->window.findChild<QWidget*>(name);
        QVERIFY(widget != nullptr);
        // geometry() is relative to the parent widget, so a control moved into another box would
        // fail here even if it looked unmoved on screen.
        QCOMPARE(widget->geometry(), geometry);
    }

    void playfieldInnerAreaIsTheRaster() {
        auto* box = shown_->control<QFrame>(ControlId::playfield);
        const Playfield& playfield = shown_->window.form().playfield();
        // The frame takes 2 pixels on each side, so the 337 by 242 box leaves 333 by 238, and the
        // raster must have that size to fill it one cell to a logical pixel.
        QCOMPARE(box->contentsRect().size(),
                 QSize(playfield.rasterWidth(), playfield.rasterHeight()));
    }

    void introLabelLiesOverThePlayfield() {
        QWidget* label = shown_->control(ControlId::intro);
        auto* box = shown_->control<QFrame>(ControlId::playfield);
        // The parent is checked first because the next two lines read the label's geometry in the
        // box's own coordinates.
        QCOMPARE(label->parentWidget(), box);
        QVERIFY(box->contentsRect().contains(label->geometry()));
        // childAt() returns the topmost visible child at a point, so this also shows that no
        // sibling covers the label's centre.
        QCOMPARE(box->childAt(label->geometry().center()), label);
    }

    void captionsAfterStartUp() {
        const struct {
            ControlId name;
            // An index of -1 marks a control that stands alone; members of a control array count
            // from 0.
            int index;
            QString caption;
        } expected[] = {
            {ControlId::start, -1, "Start"},          {ControlId::voiceInstrumentStep, 0, " 0"},
            {ControlId::voiceInstrumentStep, 1, "0"}, {ControlId::voiceInstrumentStep, 2, "0"},
            {ControlId::voiceFade, 0, " "},           {ControlId::voiceFade, 1, " "},
            {ControlId::voiceFade, 2, " "},           {ControlId::keyShown, -1, "0"},
            {ControlId::offsetShown, -1, " "},        {ControlId::voiceSolo, 1, "Poly"},
            {ControlId::voiceChord, 2, "Note"},       {ControlId::conductorMode, 4, "All"},
            {ControlId::quit, -1, "Bye bye"},
        };
        for (const auto& row : expected) {
            QWidget* widget = shown_->control(row.name, row.index);
            QVERIFY2(widget != nullptr, controlName(row.name).c_str());
            // Labels and buttons both have a Qt property named text, so one lookup serves both
            // without a cast for each type. Hidden controls are read in the same way.
            const QString text = widget->property("text").toString();
            QCOMPARE(text, row.caption);
        }
    }

    void scaleButtonsShowTheNamesReadFromTheFile() {
        const QStringList names{"Chromatic",        "Lydian",     "Dorian",
                                "Phrygian, raised", "Whole tone", "Blues"};
        for (int i = 0; i < names.size(); ++i) {
            auto* option = shown_->control<QRadioButton>(ControlId::scale, i);
            QCOMPARE(option->text(), names[i]);
            // Exactly one scale is chosen at start-up: index 1, Lydian.
            QCOMPARE(option->isChecked(), i == 1);
        }
    }

    void hiddenControlsStayHidden() {
        for (const ControlId name : {ControlId::keyShown, ControlId::offsetShown,
                                     ControlId::spareText, ControlId::masterVolume}) {
            QWidget* widget = shown_->control(name);
            // The null check stands first because && stops there, so a missing control fails the
            // test instead of being dereferenced.
            QVERIFY2(widget != nullptr && !widget->isVisible(), controlName(name).c_str());
        }
        // isVisible() is true only when every ancestor is shown as well, so this proves that the
        // hidden results above do not come from a window that was never shown.
        QVERIFY(shown_->control(ControlId::intro)->isVisible());
    }

    void introLabelShowsTheIntroWithLineBreaks() {
        const QString text = shown_->control<QLabel>(ControlId::intro)->text();
        QVERIFY(text.startsWith("Once upon a time there was a pinball machine that wanted to be "));
        QVERIFY(text.endsWith("\n\nAll at the same time ..."));
        // Lines must be parted by a bare line feed; a carriage return left over from a
        // two-character line end fails here.
        QVERIFY(!text.contains('\r'));
    }

    void fontsAreBoldAtTheirSizes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("points");
        QTest::addColumn<QStringList>("families");
        // Either family passes, because which one is used depends on the fonts installed on the
        // machine.
        const QStringList standard{"MS Sans Serif", "Liberation Sans"};
        // At 96 dots per inch 8.25 points are 11 pixels, and the intro's 13.5 points are 18.
        QTest::newRow("button") << controlObjectName(ControlId::start) << 8.25 << standard;
        QTest::newRow("scale button") << controlObjectName(ControlId::scale, 2) << 8.25 << standard;
        QTest::newRow("instrument label")
            << controlObjectName(ControlId::voiceInstrumentStep, 1) << 8.25 << standard;
        QTest::newRow("intro label") << controlObjectName(ControlId::intro) << 13.5
                                     << QStringList{"Arial", "Liberation Sans"};
    }
    void fontsAreBoldAtTheirSizes() {
        QFETCH(QString, name);
        QFETCH(double, points);
        QFETCH(QStringList, families);
        const QFont font = shown_->window.findChild<QWidget*>(name)->font();
        QCOMPARE(font.pointSizeF(), points);
        QVERIFY(font.bold());
        // QFont holds what was asked for, while QFontInfo reports the font that Qt matched to it.
        // Both are checked for bold, since a substitute may lack that weight.
        const QFontInfo used(font);
        QVERIFY2(families.contains(used.family()), qPrintable(used.family()));
        QVERIFY(used.bold());
    }

    void centredLabels() {
        for (const ControlId name : {ControlId::voiceInstrumentStep, ControlId::voiceFade}) {
            for (int i = 0; i < 3; ++i) {
                auto* label = shown_->control<QLabel>(name, i);
                // Only the horizontal flag is tested, so the vertical alignment may change without
                // failing this.
                QVERIFY(label->alignment().testFlag(Qt::AlignHCenter));
            }
        }
        QVERIFY(shown_->control<QLabel>(ControlId::intro)->alignment().testFlag(Qt::AlignLeft));
    }

    void coloursAsPainted_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QColor>("colour");
        // Rows using this expect the application's own window colour, not the fixed blue of the
        // form; it is read at run time because it follows the platform's palette.
        const QColor windowBack = QApplication::palette().color(QPalette::Window);
        // Points in the widget, away from frames and text.
        QTest::newRow("window corner") << "" << QPoint(2, 2) << rgbColour(128, 128, 255);
        // The window is 488 wide and the right-hand controls placed above end at 384 + 97 = 481,
        // so x = 485 falls on bare background.
        QTest::newRow("window right edge") << "" << QPoint(485, 100) << rgbColour(128, 128, 255);
        QTest::newRow("playfield")
            << controlObjectName(ControlId::playfield) << QPoint(5, 5) << rgbColour(0, 0, 0);
        QTest::newRow("key bar") << controlObjectName(ControlId::key) << QPoint(12, 60)
                                 << rgbColour(128, 255, 128);
        QTest::newRow("offset bar")
            << controlObjectName(ControlId::offset) << QPoint(12, 60) << rgbColour(255, 128, 0);
        QTest::newRow("tempo strip")
            << controlObjectName(ControlId::tempo) << QPoint(40, 4) << rgbColour(0, 192, 0);
        QTest::newRow("green speed bar")
            << controlObjectName(ControlId::voiceSpeed, 1) << QPoint(40, 8) << rgbColour(0, 255, 0);
        QTest::newRow("cyan volume bar") << controlObjectName(ControlId::voiceVolume, 2)
                                         << QPoint(40, 8) << rgbColour(0, 255, 255);
        QTest::newRow("red instrument label")
            << controlObjectName(ControlId::voiceInstrumentStep, 0) << QPoint(1, 14)
            << rgbColour(255, 0, 0);
        QTest::newRow("scale button")
            << controlObjectName(ControlId::scale, 5) << QPoint(90, 2) << rgbColour(255, 0, 255);
        QTest::newRow("intro label")
            << controlObjectName(ControlId::intro) << QPoint(270, 190) << rgbColour(0, 0, 0);
        QTest::newRow("conductor speed bar")
            << controlObjectName(ControlId::conductorSpeed) << QPoint(40, 8) << windowBack;
        QTest::newRow("decorative box")
            << controlObjectName(ControlId::blank1) << QPoint(20, 4) << windowBack;
    }
    void coloursAsPainted() {
        QFETCH(QString, name);
        QFETCH(QPoint, point);
        QFETCH(QColor, colour);
        ZumbrelWindow& window = shown_->window;
        // An empty name in a row stands for the window itself.
        QWidget* widget = name.isEmpty() ? &window : window.findChild<QWidget*>(name);
        QVERIFY(widget != nullptr);
        // The grab paints the window together with its children, so a control covered by another
        // shows the colour of the one on top.
        const QImage image = window.grab().toImage();
        // mapTo() adds up the offsets of all parents: the intro label's (270, 190) is (296, 208)
        // in the playfield, and the playfield's own position is then added. Comparing rgb() values
        // limits the check to 8 bits a channel and ignores how the colours are stored.
        QCOMPARE(pixelOf(image, widget->mapTo(&window, point)).rgb(), colour.rgb());
    }

    void labelTextColours() {
        // One colour for each voice, by index, shared by its instrument and fade labels.
        const QColor expected[] = {rgbColour(255, 255, 0), rgbColour(0, 64, 0),
                                   rgbColour(0, 0, 255)};
        for (int i = 0; i < 3; ++i) {
            for (const ControlId name : {ControlId::voiceInstrumentStep, ControlId::voiceFade}) {
                QWidget* label = shown_->control(name, i);
                // Text edges are blended with the background, so the colour is taken from the
                // palette, under the role that the widget draws its text with.
                QCOMPARE(label->palette().color(label->foregroundRole()), expected[i]);
            }
        }
        QWidget* intro = shown_->control(ControlId::intro);
        QCOMPARE(intro->palette().color(intro->foregroundRole()), rgbColour(255, 192, 255));
        QWidget* option = shown_->control(ControlId::scale, 0);
        QCOMPARE(option->palette().color(option->foregroundRole()), rgbColour(255, 255, 255));
    }
};

QTEST_MAIN(WindowLayoutTest)
#include "test_window_layout.moc"
