/*
 * Builds quoted SQL tokens, doubling the quote character inside so that it does not end the token
 * early.
 */
#include "store/sql/sql_quote.h"

namespace sqlquote {

QString identifier(QStringView name) {
    QString out;
    // Room for the two outer quotes; quotes doubled inside can still make the string grow.
    out.reserve(name.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : name) {
        if (c == QLatin1Char('"')) out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString text(QStringView value) {
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : value) {
        if (c == QLatin1Char('\'')) out += QLatin1Char('\'');
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

}  // namespace sqlquote
