#pragma once

#include <QFile>
#include <QString>

namespace corvane::test {

// Writes into `folder` a fontconfig configuration of its own that installs the embedded Bebas
// Neue under the family name "LCARS": its own ascent is 950 of 1000 units, its typographic
// ascender 750. Returns the configuration's path for FONTCONFIG_FILE, or empty on failure.
inline QString writeLcarsFontConfig(const QString &folder)
{
    if (!QFile::copy(QStringLiteral(":/corvane/fonts/BebasNeue-Regular.otf"),
                     folder + QStringLiteral("/lcars.otf")))
        return {};
    QFile config(folder + QStringLiteral("/fonts.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return {};
    config.write(QStringLiteral(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>%1</dir>
  <cachedir>%1/cache</cachedir>
  <match target="scan">
    <edit name="family" mode="assign" binding="same"><string>LCARS</string></edit>
  </match>
</fontconfig>
)")
                     .arg(folder.toHtmlEscaped())
                     .toUtf8());
    config.close();
    return config.error() == QFile::NoError ? config.fileName() : QString();
}

} // namespace corvane::test
