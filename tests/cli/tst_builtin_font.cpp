/*
 * Starts the real button program in a temporary home folder under different font set-ups and
 * compares the image files byte by byte. Each test gets a fresh folder, builds a process
 * environment for one set-up, runs the program there and reads back what it wrote. The reference
 * images come from the same program without --builtin-font. All tests are skipped where the
 * reference itself would be drawn with an installed "LCARS".
 */
#include "lcarsfontconfig.h"
#include "processrun.h"

#include <QFontDatabase>
#include <QtTest>

#include <memory>

using corvane::test::ProcessResult;

// --builtin-font draws the embedded Bebas Neue whatever the system's fonts and font
// configuration are. The oracle is the default button as Qt's own offscreen platform draws it
// reading the whole configuration of a machine without "LCARS".
class BuiltinFontTest : public QObject {
    Q_OBJECT
public:
    // What the machine the option runs on has that the oracle's has not.
    enum class System { AsIs, Lcars, NoSmoothing };
    // Makes the value names available at run time, where they serve as output file names and in
    // failure messages.
    Q_ENUM(System)

private slots:
    void initTestCase();
    void init();
    void sameButtonsWhateverIsInstalled_data();
    void sameButtonsWhateverIsInstalled();
    void batchDrawsTheSameButtons();
    void lcarsStillUsedWithoutTheOption();
    void notWithAFontFile();

private:
    QProcessEnvironment environment(System system) const;
    ProcessResult render(const QStringList &arguments, const QProcessEnvironment &environment);
    QByteArray read(const QString &name) const;
    QString home(const QString &name) const { return m_home->filePath(name); }

    // Replaced before each test, which deletes the previous folder with its images and font
    // configuration.
    std::unique_ptr<QTemporaryDir> m_home;
};

namespace {

// Assigned for every font pattern, so text loses its smoothing wherever this configuration is
// read. The XML declaration must be the first thing in the file, so the string starts without a
// line break.
const QByteArray kNoSmoothing = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="pattern"><edit name="antialias" mode="assign"><bool>false</bool></edit></match>
</fontconfig>
)";

// The batch test writes the same button as a list line, so the two must be changed together.
const QStringList kStartButton{"--template", "11", "--text", "ABCDE"};

} // namespace

void BuiltinFontTest::initTestCase()
{
    // Asking for families needs a GUI application, which QTEST_MAIN provides. Skipping here skips
    // the whole class.
    if (QFontDatabase::families().contains(QStringLiteral("LCARS")))
        QSKIP("this machine has \"LCARS\": the default button is no oracle here");
}

void BuiltinFontTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
}

// Besides building the variables, this may write configuration files into the temporary home, so
// init must have run.
QProcessEnvironment BuiltinFontTest::environment(System system) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These could bring in the caller's display, platform plug-in or font configuration. With the
    // XDG folders unset, their defaults lie under the HOME set below.
    for (const char *name :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
          "XDG_CACHE_HOME", "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_DEBUG"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), m_home->path());
    switch (system) {
    case System::AsIs:
        break;
    case System::Lcars: {
        const QString folder = home(QStringLiteral("lcars"));
        if (QDir().mkpath(folder))
            environment.insert(QStringLiteral("FONTCONFIG_FILE"),
                               corvane::test::writeLcarsFontConfig(folder));
        break;
    }
    case System::NoSmoothing: {
        // The user's own configuration, read through the system's.
        QDir().mkpath(home(QStringLiteral(".config/fontconfig")));
        QFile config(home(QStringLiteral(".config/fontconfig/fonts.conf")));
        if (config.open(QIODevice::WriteOnly))
            config.write(kNoSmoothing);
        break;
    }
    }
    return environment;
}

ProcessResult BuiltinFontTest::render(const QStringList &arguments,
                                      const QProcessEnvironment &environment)
{
    // The home folder is also the working folder, so relative --output names end up where read()
    // looks for them.
    return corvane::test::runProcess(QStringLiteral(CORVANE_BUTTON_EXECUTABLE), arguments,
                                     environment, m_home->path());
}

QByteArray BuiltinFontTest::read(const QString &name) const
{
    QFile file(home(name));
    // A missing file reads as empty. Callers check that the reference is not empty, or two missing
    // files would pass as equal.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BuiltinFontTest::sameButtonsWhateverIsInstalled_data()
{
    // The rows leave out --output, because the test draws each button several times under
    // different names.
    QTest::addColumn<QStringList>("button");
    QTest::newRow("start-up button") << kStartButton;
    QTest::newRow("wide, condensed") << QStringList{"--template", "3", "--text", "WWWWW"};
    QTest::newRow("bare") << QStringList{"--template", "0", "--text", ""};
    QTest::newRow("small letters, signs") << QStringList{"--template", "6", "--text", "a~ {|"};
    QTest::newRow("beyond ASCII") << QStringList{"--template", "5", "--text", "ÄÉ€"};
    QTest::newRow("enlarged, see-through") << QStringList{
        "--template", "7", "--text", "M4W0W", "--scale", "3", "--format", "png", "--transparent"};
    QTest::newRow("own colours") << QStringList{"--color", "#123456", "--text-color",
                                                "#fedcba", "--text",  "Q9"};
}

void BuiltinFontTest::sameButtonsWhateverIsInstalled()
{
    QFETCH(QStringList, button);
    // The platform is set after environment() has removed it. The reference leaves out
    // --builtin-font and so uses the default font choice.
    QProcessEnvironment qt = environment(System::AsIs);
    qt.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QCOMPARE(render(button + QStringList{"--output", "oracle"}, qt).status, 0);
    const QByteArray oracle = read(QStringLiteral("oracle"));
    QVERIFY(!oracle.isEmpty());

    // Each set-up draws twice, once on the platform the program chooses and once on Qt's offscreen
    // one: six images per row against one reference.
    for (const System system : {System::AsIs, System::Lcars, System::NoSmoothing}) {
        // The key, such as "Lcars", names the image, and "qt-Lcars" the second one, so no run
        // overwrites another's file.
        const QString name =
            QString::fromLatin1(QMetaEnum::fromType<System>().valueToKey(int(system)));
        const QProcessEnvironment env = environment(system);
        const ProcessResult own =
            render(button + QStringList{"--builtin-font", "--output", name}, env);
        QCOMPARE(own.status, 0);
        // Compared with == so that a failure prints the set-up's name and not image bytes.
        QVERIFY2(read(name) == oracle, qPrintable(name));
        // Qt's own platform leaves the system's fonts out as well.
        QProcessEnvironment onQt = env;
        onQt.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QCOMPARE(
            render(button + QStringList{"--builtin-font", "--output", "qt-" + name}, onQt).status,
            0);
        QVERIFY2(read("qt-" + name) == oracle, qPrintable("qt-" + name));
    }
}

void BuiltinFontTest::batchDrawsTheSameButtons()
{
    QProcessEnvironment qt = environment(System::AsIs);
    qt.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The order must match the list lines below: button 0 is compared with b0 and button 1 with
    // b1.
    const QList<QStringList> buttons{kStartButton, {"--template", "2", "--text", "OK"}};
    for (qsizetype i = 0; i < buttons.size(); ++i)
        QCOMPARE(render(buttons[i] + QStringList{"--output", QStringLiteral("oracle%1").arg(i)}, qt)
                     .status,
                 0);
    QVERIFY(QDir(m_home->path()).mkdir(QStringLiteral("out")));
    // Called directly because render() passes no standard input, and "-" reads the list from
    // there. The set-up with "LCARS" is the one in which a wrong font choice would show.
    const ProcessResult batch = corvane::test::runProcess(
        QStringLiteral(CORVANE_BUTTON_EXECUTABLE),
        {"--builtin-font", "--batch", "-", "--output-dir", "out"}, environment(System::Lcars),
        m_home->path(), "11\tABCDE\tb0\n2\tOK\tb1\n");
    QCOMPARE(batch.status, 0);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        // Checked first, since a missing reference and a missing batch image would compare equal.
        QVERIFY(!read(QStringLiteral("oracle%1").arg(i)).isEmpty());
        QVERIFY(read(QStringLiteral("out/b%1").arg(i)) == read(QStringLiteral("oracle%1").arg(i)));
    }
}

void BuiltinFontTest::lcarsStillUsedWithoutTheOption()
{
    // Without the option an installed "LCARS" is drawn: the machine above really differs.
    const QProcessEnvironment lcars = environment(System::Lcars);
    // Both runs share one environment and differ only in the option, so the font choice is what
    // changes the image.
    QCOMPARE(render(kStartButton + QStringList{"--output", "default"}, lcars).status, 0);
    QCOMPARE(render(kStartButton + QStringList{"--builtin-font", "--output", "own"}, lcars).status,
             0);
    QVERIFY(!read(QStringLiteral("default")).isEmpty());
    QVERIFY(read(QStringLiteral("default")) != read(QStringLiteral("own")));
}

void BuiltinFontTest::notWithAFontFile()
{
    const QString font = home(QStringLiteral("font.otf"));
    // Copied out of this test's resources so that --font names a real file and the refusal comes
    // from the combination alone.
    QVERIFY(QFile::copy(QStringLiteral(":/corvane/fonts/BebasNeue-Regular.otf"), font));
    const ProcessResult both =
        render(kStartButton + QStringList{"--builtin-font", "--font", font, "--output", "both"},
               environment(System::AsIs));
    QCOMPARE(both.status, 2);
    QVERIFY2(both.err.contains("--builtin-font and --font cannot be used together"),
             both.err.constData());
    // The options are refused before drawing, so no output file may be left behind.
    QVERIFY(!QFileInfo::exists(home(QStringLiteral("both"))));
}

QTEST_MAIN(BuiltinFontTest)
#include "tst_builtin_font.moc"
