#pragma once

#include "mainwindow.h"

#include <QtTest>

#include <QFile>
#include <QLabel>

#include <optional>

// MainWindow with its exit and its message boxes observed instead of acted on, and a chooser that
// answers the save dialog with whatever the test has put in `answers`.
class TestMainWindow : public corvane::MainWindow {
public:
    TestMainWindow()
    {
        saveDialog().setChooser(
            [this](QWidget *owner, const QString &initial, const QStringList &filters) {
                dialogOwners << owner;
                initialPaths << initial;
                shownFilters << filters;
                if (answers.isEmpty())
                    return std::optional<QString>();
                return answers.takeFirst();
            });
    }

    // The control of that name; a missing one ends the test run.
    template <class T> T *control(const char *name)
    {
        T *widget = findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no control named %s", name);
        return widget;
    }
    void click(const char *name) { QTest::mouseClick(control<QWidget>(name), Qt::LeftButton); }

    QList<std::optional<QString>> answers;
    QList<QWidget *> dialogOwners;
    QStringList initialPaths;
    QList<QStringList> shownFilters;
    QStringList messages;
    int exitRequests = 0;

protected:
    void requestExit() override { ++exitRequests; }
    void showMessage(const QString &text) override { messages << text; }
};

// The five command buttons' object names, in the order of their captions 更新, 出力, 終了,
// デフォルト, 印刷 (which is also their tab order).
inline const QStringList kCommandButtons{
    QStringLiteral("refreshButton"), QStringLiteral("saveButton"), QStringLiteral("quitButton"),
    QStringLiteral("defaultTextButton"), QStringLiteral("printButton")};

inline QImage rgb32(const QImage &image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
