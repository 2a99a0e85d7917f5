// The yardstick for the editor's start-up: the least a Qt Widgets program shows, one label in a
// window.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Corvane"));
    label.setWindowTitle(QStringLiteral("Bare Window"));
    label.show();
    return app.exec();
}
