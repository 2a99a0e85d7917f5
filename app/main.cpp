#include "composer.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel window;
    window.setWindowTitle(QStringLiteral("Corvane Button Editor"));
    window.setPixmap(QPixmap::fromImage(corvane::composeButtonImage(11, QStringLiteral("ABCDE"))));
    window.setMargin(16);
    window.show();
    return app.exec();
}
