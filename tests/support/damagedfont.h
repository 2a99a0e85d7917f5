#pragma once

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <optional>

// Font files made from a good one by hand, as a cut download or a hostile file would be: its
// table directory and its OS/2 ascender rewritten in place.
namespace corvane::test {

// The embedded Bebas Neue, which every test that links the composer has as a resource.
inline QByteArray embeddedBebasNeue()
{
    QFile file(QStringLiteral(":/corvane/fonts/BebasNeue-Regular.otf"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where the directory record of table `tag` starts in a single font's file (not a collection).
inline std::optional<qsizetype> tableRecord(const QByteArray &font, QByteArrayView tag)
{
    if (font.size() < 12)
        return std::nullopt;
    const int tables = qFromBigEndian<quint16>(font.constData() + 4);
    for (int i = 0; i < tables; ++i) {
        const qsizetype record = 12 + qsizetype(i) * 16;
        if (record + 16 <= font.size() && QByteArrayView(font).sliced(record, 4) == tag)
            return record;
    }
    return std::nullopt;
}

inline quint32 tableOffset(const QByteArray &font, QByteArrayView tag)
{
    return qFromBigEndian<quint32>(font.constData() + *tableRecord(font, tag) + 8);
}

inline quint32 tableLength(const QByteArray &font, QByteArrayView tag)
{
    return qFromBigEndian<quint32>(font.constData() + *tableRecord(font, tag) + 12);
}

// `font` with the directory giving table `tag` the offset and length given.
inline QByteArray withTable(QByteArray font, QByteArrayView tag, quint32 offset, quint32 length)
{
    const qsizetype record = *tableRecord(font, tag);
    qToBigEndian<quint32>(offset, font.data() + record + 8);
    qToBigEndian<quint32>(length, font.data() + record + 12);
    return font;
}

// `font` with table `tag` copied to its end and the directory pointing there, so that cutting
// the file cuts that table alone.
inline QByteArray withTableLast(QByteArray font, QByteArrayView tag)
{
    const quint32 length = tableLength(font, tag);
    const QByteArray table = font.mid(tableOffset(font, tag), length);
    const auto offset = quint32(font.size());
    font += table;
    return withTable(font, tag, offset, length);
}

// `font` with its OS/2 typographic ascender set to `ascender` font units.
inline QByteArray withAscender(QByteArray font, qint16 ascender)
{
    constexpr int kTypoAscenderOffset = 68;
    qToBigEndian<qint16>(ascender, font.data() + tableOffset(font, "OS/2") + kTypoAscenderOffset);
    return font;
}

// `font` as the only face of a collection: the collection's header before it, and every
// table offset moved by the header's size.
inline QByteArray asCollection(QByteArray font)
{
    constexpr quint32 kHeaderSize = 16;
    const int tables = qFromBigEndian<quint16>(font.constData() + 4);
    for (int i = 0; i < tables; ++i) {
        char *offset = font.data() + 12 + i * 16 + 8;
        qToBigEndian<quint32>(qFromBigEndian<quint32>(offset) + kHeaderSize, offset);
    }
    QByteArray header("ttcf\0\1\0\0", 8);
    header.resize(kHeaderSize);
    qToBigEndian<quint32>(1, header.data() + 8);            // one face
    qToBigEndian<quint32>(kHeaderSize, header.data() + 12); // its directory
    return header + font;
}

} // namespace corvane::test
