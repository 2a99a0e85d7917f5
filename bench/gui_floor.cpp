// Links Qt Gui as the renderer does and touches it, but draws nothing and creates no
// application: what starting and ending any Qt Gui program costs on this machine, the floor
// under one renderer call in bench/batch-vs-imagemagick.sh.
#include <QImage>

int main(int argc, char *[])
{
    // Never true: a use of Qt Gui, so that the linker keeps the library.
    if (argc > 1000)
        return QImage(1, 1, QImage::Format_RGB32).width();
    return 0;
}
