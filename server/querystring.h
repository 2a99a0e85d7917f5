#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace corvane::server {

// One name=value pair of a URL's query, its percent escapes and '+' (a form's space)
// decoded to the bytes they stand for.
struct QueryField {
    QByteArray name;
    QByteArray value;

    friend bool operator==(const QueryField &, const QueryField &) = default;
};

// The fields of `query` (what follows '?', without it) in their order. Empty fields ("&&", a
// trailing '&') are skipped and a field without '=' has an empty value. Nothing when a '%' is
// not followed by two hexadecimal digits.
std::optional<QList<QueryField>> splitQuery(QByteArrayView query);

// `bytes` written for a query value: unreserved characters as they are, every other byte as
// %XX, so that splitQuery gives `bytes` back.
QByteArray percentEncoded(QByteArrayView bytes);

} // namespace corvane::server
