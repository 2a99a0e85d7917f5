#include "aboutdialog.h"
#include "previewexport.h"
#include "testmainwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QMenuBar>
#include <QTranslator>

#include <memory>

using namespace corvane;

namespace {

// Translates every text by putting a mark before it, so that a text that never went through
// tr() is the one without the mark.
class MarkingTranslator : public QTranslator {
public:
    static inline const QString kMark = QStringLiteral("‹");

    QString translate(const char *, const char *source, const char *, int) const override
    {
        return kMark + QString::fromUtf8(source);
    }
    bool isEmpty() const override { return false; }
};

bool marked(const QString &text)
{
    return text.startsWith(MarkingTranslator::kMark);
}

} // namespace

// The editor's and the About dialog's texts all go through the translator, so that a
// translation needs no change to the code.
class TranslatableTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { m_form.reset(); }
    void cleanupTestCase() { QCoreApplication::removeTranslator(&m_translator); }

    void mainWindowCaptionsAndNames();
    void dialogsAndMessages();
    void aboutDialogCaptions();

private:
    MarkingTranslator m_translator;
    std::unique_ptr<TestMainWindow> m_form;
};

void TranslatableTest::initTestCase()
{
    QCoreApplication::installTranslator(&m_translator);
    // 印刷 fails at once with no print server to reach, and never sends a page anywhere.
    qputenv("CUPS_SERVER", QFile::encodeName(QDir::tempPath() + "/corvane-no-cups.sock"));
}

void TranslatableTest::init()
{
    m_form = std::make_unique<TestMainWindow>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TranslatableTest::mainWindowCaptionsAndNames()
{
    QStringList unmarked;
    const auto check = [&](const QString &what, const QString &text) {
        if (!marked(text))
            unmarked << what + QStringLiteral(": ") + text;
    };
    int captions = 0;
    for (QAbstractButton *button : m_form->findChildren<QAbstractButton *>()) {
        if (button->text().isEmpty())
            continue; // the template options, named for screen readers below
        ++captions;
        check(button->objectName(), button->text());
        check(button->objectName() + QStringLiteral(" tooltip"), button->toolTip());
    }
    for (QGroupBox *group : m_form->findChildren<QGroupBox *>())
        check(group->objectName(), group->title());
    for (QAction *action : m_form->menuBar()->actions())
        check(action->objectName(), action->text());
    for (QAction *action : m_form->previewExport().menu()->actions())
        check(action->objectName(), action->text());
    for (int i = 0; i < kTemplateCount; ++i) {
        const QByteArray name = "templateButton" + QByteArray::number(i);
        check(QString::fromLatin1(name), m_form->control<QWidget>(name)->accessibleName());
    }
    check(QStringLiteral("preview"), m_form->control<QWidget>("preview")->accessibleName());

    QCOMPARE(captions, 5);
    QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(u'\n')));
}

void TranslatableTest::dialogsAndMessages()
{
    m_form->click("saveButton"); // cancelled: the chooser has no answer
    QCOMPARE(m_form->shownFilters.size(), 1);
    QVERIFY2(marked(m_form->shownFilters.first().first()),
             qPrintable(m_form->shownFilters.first().first()));

    QStringList pngFilters;
    m_form->previewExport().saveDialog().setChooser(
        [&](QWidget *, const QString &, const QStringList &filters) {
            pngFilters = filters;
            return std::optional<QString>();
        });
    m_form->previewExport().saveAction()->trigger();
    QCOMPARE(pngFilters.size(), 1);
    QVERIFY2(marked(pngFilters.first()), qPrintable(pngFilters.first()));
    QFileDialog dialog;
    m_form->previewExport().saveDialog().configureSaveDialog(dialog);
    auto *check = dialog.findChild<QCheckBox *>(QStringLiteral("transparentCorners"));
    QVERIFY(check);
    QVERIFY2(marked(check->text()), qPrintable(check->text()));

    m_form->click("printButton");
    QTRY_COMPARE(m_form->messages.size(), 1);
    QVERIFY2(marked(m_form->messages.first()), qPrintable(m_form->messages.first()));
}

void TranslatableTest::aboutDialogCaptions()
{
    QWidget mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("Main"));
    AboutDialog dialog(mainWindow);
    QVERIFY2(marked(dialog.windowTitle()), qPrintable(dialog.windowTitle()));
    QVERIFY(dialog.windowTitle().contains(u"Main"));
    for (QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
        QVERIFY2(marked(button->text()), qPrintable(button->text()));
    const auto label = [&](const char *name) {
        return dialog.findChild<QLabel *>(QLatin1String(name))->text();
    };
    QVERIFY2(marked(label("versionLabel")), qPrintable(label("versionLabel")));
    QVERIFY2(marked(label("descriptionLabel")), qPrintable(label("descriptionLabel")));
    // The main window's title is shown as it stands; the warning and the authorship line are
    // texts, the home page and the address are not.
    QCOMPARE(label("titleLabel"), QStringLiteral("Main"));
    const QStringList disclaimer = label("disclaimerLabel").split(QStringLiteral("\r\n"));
    QCOMPARE(disclaimer.size(), 4);
    QVERIFY2(marked(disclaimer[0]) && marked(disclaimer[1]), qPrintable(disclaimer.join(u'|')));
}

QTEST_MAIN(TranslatableTest)
#include "tst_translatable.moc"
