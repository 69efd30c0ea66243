// The baseline of the start-up figures: an empty Qt window of the toy's size with the toy's
// caption, shown as soon as the toolkit is up. bench/synth_figures.sh times the program
// against it.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Zumbrel! : A Sound Toy (empty)"));
    window.setFixedSize(488, 338);
    window.show();
    return QApplication::exec();
}
