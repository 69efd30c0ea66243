// The running program presents itself as the installed desktop entry describes it: the same
// window class, the entry's file name, and the toy's own icon rather than the toolkit's.
#include "shells/window/desktop_identity.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTest>

namespace {

// Returns what follows the equals sign on the first line that sets the key, whichever group of the
// entry it stands in. An entry that cannot be opened and a key that is absent both give an empty
// string.
QString desktopEntryValue(const QString& key) {
    QFile entry(QStringLiteral(ZUMBREL_DESKTOP_ENTRY));
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    // With the equals sign in the prefix, a longer key that merely begins with the same letters
    // does not match.
    const QString prefix = key + QLatin1Char('=');
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size());
        }
    }
    return {};
}

} // namespace

class DesktopIdentityTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests, which then only read the application-wide state it sets.
    void initTestCase() { zumbrel::presentAsDesktopApplication(); }

    void windowClassMatchesTheDesktopEntry() {
        const QString wmClass = desktopEntryValue(QStringLiteral("StartupWMClass"));
        // Fails here when the entry or the key could not be read, before the names are compared.
        QVERIFY(!wmClass.isEmpty());
        QCOMPARE(QCoreApplication::applicationName(), wmClass);
    }

    void desktopFileNameIsTheEntrysName() {
        const QString entryFile = QStringLiteral(ZUMBREL_DESKTOP_ENTRY).section('/', -1);
        // Qt holds the name without its suffix, so the suffix is added before comparing with the
        // last part of the path.
        QCOMPARE(QGuiApplication::desktopFileName() + QStringLiteral(".desktop"), entryFile);
        QCOMPARE(desktopEntryValue(QStringLiteral("Icon")), QGuiApplication::desktopFileName());
    }

    void iconShowsColouredBallsOnBlack() {
        const QIcon icon = QApplication::windowIcon();
        QVERIFY(!icon.isNull());
        const QImage image = icon.pixmap(128, 128).toImage();
        // QIcon may hand back a smaller pixmap than asked for, so the size is checked as well.
        QCOMPARE(image.size(), QSize(128, 128));
        bool black = false;
        bool red = false;
        bool green = false;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                // Only exact colours count, so blended edge pixels cannot satisfy the check; one
                // matching pixel anywhere is enough.
                black = black || colour == Qt::black;
                red = red || colour == QColor(255, 0, 0);
                green = green || colour == QColor(0, 255, 0);
            }
        }
        QVERIFY(black);
        QVERIFY(red);
        QVERIFY(green);
    }
};

QTEST_MAIN(DesktopIdentityTest)
#include "test_desktop_identity.moc"
