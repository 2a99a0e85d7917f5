#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace corvane::server {

// `text` safe inside HTML, in an element or a quoted attribute: & < > " ' as references.
QByteArray escapeHtml(const QString &text);

// The editor's page (the resource web/index.html, with its {{name}} slots) filled in for
// the state that `query` names, so that the page works as a plain form without scripts.
// The page's fields are the image routes' (template, text, color, text-color, scale,
// transparent) with bar=1 and ink=1 saying that a colour is chosen (a form always sends its
// colour pickers) and action=default for デフォルト. A state the rules refuse shows the
// defaults and says why.
QByteArray editorPage(const QByteArray &page, QByteArrayView query);

} // namespace corvane::server
