#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace corvane::test {

// Calls `step` with the active modal widget, when it is a `Dialog`, each time the event loop
// runs inside it (every 50 ms) for as long as the driver lives: a test answers a modal dialog
// that blocks the call it made.
template <typename Dialog = QWidget> class ModalDriver {
public:
    explicit ModalDriver(std::function<void(Dialog &)> step)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [step = std::move(step)] {
            if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget()))
                step(*dialog);
        });
        m_timer.start(50);
    }

private:
    QTimer m_timer;
};

} // namespace corvane::test
