#include "corvane_version.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

// Compiles the Windows resource script with mingw-w64's windres and reads the .res file back.
class WinResourceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void onlyIconVersionAndManifest();
    void groupIconListsTheIcoImages();
    void iconImagesAreTheIcoImages();
    void versionInformation();
    void manifest();

private:
    struct Resource {
        int type = -1; // numeric types only; named ones are a fault here
        int name = -1;
        quint16 language = 0;
        QByteArray data;
    };
    QList<Resource> m_resources;
    QByteArray m_ico;
    const Resource *find(int type, int name) const;
};

namespace {

constexpr int kRtIcon = 3;
constexpr int kRtGroupIcon = 14;
constexpr int kRtVersion = 16;
constexpr int kRtManifest = 24;
constexpr quint16 kJapanese = 0x0411;
// The ICO's images in its order: the 32 x 32 design, 16, 48 and 256.
constexpr int kIconImages = 8;
constexpr int kFirstImageId = 30001;

// Needs at + 2 <= b.size(). The offset may be odd, as qFromLittleEndian copes with unaligned data.
quint16 u16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

quint32 u32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// Rounds up to a multiple of four: 38 gives 41 with the low two bits cleared, so 40, while 40
// stays 40.
qsizetype align4(qsizetype n)
{
    return (n + 3) & ~qsizetype(3);
}

// A type or name field: 0xFFFF and a number, or a zero-terminated UTF-16 string (-2 here).
int readId(const QByteArray &b, qsizetype &at)
{
    // The offset is moved past the field in both forms, so the type and the name can be read one
    // after the other.
    if (u16(b, at) == 0xffff) {
        const int id = u16(b, at + 2);
        at += 4;
        return id;
    }
    while (u16(b, at) != 0)
        at += 2;
    at += 2;
    return -2;
}

// One node of a version block: wLength, wValueLength, wType, key, value, children.
struct VersionNode {
    QString key;
    QByteArray value;
    bool text = false;
    QList<VersionNode> children;
};

// Offsets count from the start of b, also in the recursive calls, because padding is worked out
// from them. The outermost node must therefore start at a multiple of four.
VersionNode readVersionNode(const QByteArray &b, qsizetype at)
{
    VersionNode node;
    // wLength covers the node with its children, so it also bounds the loop below.
    const qsizetype end = at + u16(b, at);
    const quint16 valueLength = u16(b, at + 2);
    node.text = u16(b, at + 4) == 1;
    qsizetype p = at + 6;
    while (u16(b, p) != 0) {
        node.key += QChar(u16(b, p));
        p += 2;
    }
    // p stands on the key's terminator here. For "VS_VERSION_INFO", 15 units from offset 6 end at
    // 36, the terminator at 38, and the value starts at 40.
    p = align4(p + 2);
    // Text values count UTF-16 units, including the terminator; binary ones count bytes.
    const qsizetype valueBytes = node.text ? valueLength * 2 : valueLength;
    node.value = b.mid(p, valueBytes);
    // With no value, p is already aligned and stays where it is.
    p = align4(p + valueBytes);
    while (p < end) {
        node.children.append(readVersionNode(b, p));
        // A child's length leaves out the padding after it, hence the rounding. After the last
        // child p may pass end, which is why the loop tests for less and not for equality.
        p = align4(p + u16(b, p));
    }
    return node;
}

// Looks at direct children only and returns the first exact match, or null. The pointer goes into
// the node's own list, so the node must outlive it.
const VersionNode *child(const VersionNode &node, const QString &key)
{
    for (const VersionNode &c : node.children)
        if (c.key == key)
            return &c;
    return nullptr;
}

// Stops at the terminator, which the stored value includes.
QString textValue(const VersionNode &node)
{
    QString s;
    for (qsizetype i = 0; i + 1 < node.value.size(); i += 2) {
        const QChar c(u16(node.value, i));
        if (c.isNull())
            break;
        s += c;
    }
    return s;
}

} // namespace

void WinResourceTest::initTestCase()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString res = dir.filePath(QStringLiteral("corvane.res"));
    QProcess windres;
    windres.start(QStringLiteral(CORVANE_WINDRES),
                  {QStringLiteral("-I"), QStringLiteral(CORVANE_ICON_DIR), QStringLiteral("-i"),
                   QStringLiteral(CORVANE_RC), QStringLiteral("-O"), QStringLiteral("res"),
                   QStringLiteral("-o"), res});
    QVERIFY2(windres.waitForFinished(60000), qPrintable(windres.errorString()));
    QVERIFY2(windres.exitStatus() == QProcess::NormalExit && windres.exitCode() == 0,
             windres.readAllStandardError().constData());

    QFile file(res);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray b = file.readAll();
    qsizetype at = 0;
    while (at + 32 <= b.size()) {
        const quint32 dataSize = u32(b, at);
        const quint32 headerSize = u32(b, at + 4);
        qsizetype p = at + 8;
        Resource r;
        r.type = readId(b, p);
        r.name = readId(b, p);
        p = align4(p);
        r.language = u16(b, p + 6);
        r.data = b.mid(at + headerSize, dataSize);
        QCOMPARE(r.data.size(), qsizetype(dataSize));
        // The file opens with an empty entry that marks it as 32-bit.
        if (!(at == 0 && dataSize == 0))
            m_resources.append(r);
        at = align4(at + headerSize + dataSize);
    }
    QCOMPARE(at, b.size());

    QFile icoFile(QStringLiteral(CORVANE_ICON_ICO));
    QVERIFY(icoFile.open(QIODevice::ReadOnly));
    m_ico = icoFile.readAll();
    QVERIFY(m_ico.size() >= 6 + 16 * kIconImages);
    QCOMPARE(u16(m_ico, 4), kIconImages);
}

const WinResourceTest::Resource *WinResourceTest::find(int type, int name) const
{
    for (const Resource &r : m_resources)
        if (r.type == type && r.name == name)
            return &r;
    return nullptr;
}

void WinResourceTest::onlyIconVersionAndManifest()
{
    QCOMPARE(m_resources.size(), kIconImages + 3);
    for (int i = 0; i < kIconImages; ++i)
        QVERIFY2(find(kRtIcon, kFirstImageId + i), qPrintable(QString::number(kFirstImageId + i)));
    QVERIFY(find(kRtGroupIcon, 1));
    QVERIFY(find(kRtVersion, 1));
    QVERIFY(find(kRtManifest, 1));
    for (const Resource &r : std::as_const(m_resources))
        QCOMPARE(r.language, kJapanese);
}

void WinResourceTest::groupIconListsTheIcoImages()
{
    const Resource *group = find(kRtGroupIcon, 1);
    QVERIFY(group);
    const QByteArray &d = group->data;
    QCOMPARE(d.size(), 6 + 14 * kIconImages);
    QCOMPARE(u16(d, 0), 0);           // reserved
    QCOMPARE(u16(d, 2), 1);           // icon
    QCOMPARE(u16(d, 4), kIconImages); // images
    // The first is the 32 x 32 design, image 30001.
    QCOMPARE(uchar(d[6]), 32);   // width
    QCOMPARE(uchar(d[7]), 32);   // height
    QCOMPARE(uchar(d[8]), 16);   // colours
    QCOMPARE(uchar(d[9]), 0);    // reserved
    QCOMPARE(u16(d, 10), 1);     // planes
    QCOMPARE(u16(d, 12), 4);     // bits per pixel
    QCOMPARE(u32(d, 14), 744u);  // bytes in the image
    QCOMPARE(u16(d, 18), 30001); // the image's id
    // Each entry is the ICO's entry for the same image, with the image's id for its offset.
    for (int i = 0; i < kIconImages; ++i) {
        QCOMPARE(d.mid(6 + 14 * i, 12), m_ico.mid(6 + 16 * i, 12));
        QCOMPARE(u16(d, 6 + 14 * i + 12), kFirstImageId + i);
    }
}

void WinResourceTest::iconImagesAreTheIcoImages()
{
    for (int i = 0; i < kIconImages; ++i) {
        const Resource *image = find(kRtIcon, kFirstImageId + i);
        QVERIFY(image);
        const quint32 bytes = u32(m_ico, 6 + 16 * i + 8);
        const quint32 offset = u32(m_ico, 6 + 16 * i + 12);
        QVERIFY(offset + bytes <= quint32(m_ico.size()));
        QCOMPARE(image->data, m_ico.mid(offset, bytes));
    }
    // The design's image keeps its 744 bytes, right after the ICO's directory.
    QCOMPARE(find(kRtIcon, kFirstImageId)->data.size(), 744);
    QCOMPARE(u32(m_ico, 6 + 12), quint32(6 + 16 * kIconImages));
}

void WinResourceTest::versionInformation()
{
    const Resource *version = find(kRtVersion, 1);
    QVERIFY(version);
    const VersionNode root = readVersionNode(version->data, 0);
    QCOMPARE(root.key, QStringLiteral("VS_VERSION_INFO"));

    // VS_FIXEDFILEINFO: signature, structure version, then file and product version words.
    const QByteArray &fixed = root.value;
    QCOMPARE(fixed.size(), 52);
    QCOMPARE(u32(fixed, 0), 0xfeef04bdu);
    const quint32 high = (CORVANE_VERSION_MAJOR << 16) | CORVANE_VERSION_MINOR;
    const quint32 low = (CORVANE_VERSION_BUILD << 16) | CORVANE_VERSION_REVISION;
    QCOMPARE(high, 0x00010000u); // 1.0
    QCOMPARE(low, 0u);           // .0.0
    QCOMPARE(u32(fixed, 8), high);
    QCOMPARE(u32(fixed, 12), low);
    QCOMPARE(u32(fixed, 16), high);
    QCOMPARE(u32(fixed, 20), low);

    const VersionNode *strings = child(root, QStringLiteral("StringFileInfo"));
    QVERIFY(strings);
    const VersionNode *table = child(*strings, QStringLiteral("041104B0"));
    QVERIFY(table);
    // As the packages name the version and the author.
    for (const char *key : {"FileVersion", "ProductVersion"}) {
        const VersionNode *value = child(*table, QString::fromLatin1(key));
        QVERIFY2(value, key);
        QCOMPARE(textValue(*value), QStringLiteral("1.0.0"));
    }
    const VersionNode *company = child(*table, QStringLiteral("CompanyName"));
    QVERIFY(company);
    QCOMPARE(textValue(*company), QStringLiteral("ころもち"));
    const VersionNode *copyright = child(*table, QStringLiteral("LegalCopyright"));
    QVERIFY(copyright);
    QCOMPARE(textValue(*copyright), QStringLiteral("Copyright (C) 2026 ころもち"));

    const VersionNode *vars = child(root, QStringLiteral("VarFileInfo"));
    QVERIFY(vars);
    const VersionNode *translation = child(*vars, QStringLiteral("Translation"));
    QVERIFY(translation);
    QCOMPARE(translation->value.size(), 4);
    QCOMPARE(u16(translation->value, 0), kJapanese);
    QCOMPARE(u16(translation->value, 2), 1200);
}

// The loader's manifest: Windows 10 and later, Qt's own DPI awareness, the system's ANSI code
// page (no UTF-8 one, which the registry reading relies on).
void WinResourceTest::manifest()
{
    const Resource *manifest = find(kRtManifest, 1);
    QVERIFY(manifest);
    const QString text = QString::fromUtf8(manifest->data);
    QVERIFY(text.startsWith(QStringLiteral("<?xml")));
    QVERIFY(text.contains(
        QStringLiteral("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>")));
    QVERIFY(text.contains(QStringLiteral(">PerMonitorV2</dpiAwareness>")));
    QVERIFY(text.contains(QStringLiteral("level=\"asInvoker\"")));
    QVERIFY(!text.contains(QStringLiteral("activeCodePage")));
    // Common Controls 6, for the themed look of Windows' own message boxes and dialogs.
    QVERIFY(text.contains(
        QStringLiteral("<dependentAssembly>\n      <assemblyIdentity type=\"win32\" "
                       "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"")));
    QVERIFY(text.contains(QStringLiteral("publicKeyToken=\"6595b64144ccf1df\"")));
    QVERIFY(text.contains(QStringLiteral("version=\"%1.%2.%3.%4\"")
                              .arg(CORVANE_VERSION_MAJOR)
                              .arg(CORVANE_VERSION_MINOR)
                              .arg(CORVANE_VERSION_BUILD)
                              .arg(CORVANE_VERSION_REVISION)));
}

QTEST_GUILESS_MAIN(WinResourceTest)
#include "tst_winresource.moc"
