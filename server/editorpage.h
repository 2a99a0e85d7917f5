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
// colour pickers) and action=default for デフォルト. Each field is judged alone by the image
// routes' rules: a refused one is shown as given with why beside it (in Japanese), the
// others are kept, and nothing is composed (no picture, links or embed snippets) until every
// field is good. The script reads a state only through this page, so a URL shows the same
// however it is reached.
QByteArray editorPage(const QByteArray &page, QByteArrayView query);

} // namespace corvane::server
