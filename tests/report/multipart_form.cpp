/*
 * Splits a multipart/form-data body at its boundary and collects name, file name, type and raw
 * bytes of each part. Parsing is strict about the frame: a missing boundary, delimiter or header
 * end gives no form at all, not a partial one.
 */
#include "multipart_form.h"

#include <QRegularExpression>

namespace {

// The name must follow the start or a semicolon, so "name" is not found inside "filename". The
// quotes are optional, and a missing parameter gives an empty value.
QByteArray parameter(const QByteArray& header, const char* name) {
    const QRegularExpression pattern(QStringLiteral("(?:^|;)\\s*%1=\"?([^\";]*)\"?").arg(QLatin1String(name)),
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(header));
    return match.hasMatch() ? match.captured(1).toUtf8() : QByteArray();
}

}  // namespace

QList<QByteArray> MultipartForm::names() const {
    QList<QByteArray> out;
    for (const Part& part : parts) out.append(part.name);
    return out;
}

std::optional<MultipartForm> MultipartForm::parse(const QByteArray& contentType, const QByteArray& body) {
    if (!contentType.startsWith("multipart/form-data")) return std::nullopt;
    const QByteArray boundary = parameter(contentType, "boundary");
    if (boundary.isEmpty()) return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    MultipartForm form;
    qsizetype at = body.indexOf(delimiter);
    if (at < 0) return std::nullopt;
    while (true) {
        at += delimiter.size();
        if (body.mid(at, 2) == "--") return form;  // the closing delimiter
        if (body.mid(at, 2) != "\r\n") return std::nullopt;
        at += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", at);
        // The line break before a delimiter belongs to the delimiter, not to the part's body.
        const qsizetype next = body.indexOf("\r\n" + delimiter, at);
        if (headersEnd < 0 || next < 0 || headersEnd > next) return std::nullopt;
        Part part;
        // Splitting at '\n' leaves a '\r' on each line, which trimmed() removes.
        for (const QByteArray& line : body.mid(at, headersEnd - at).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const qsizetype colon = trimmed.indexOf(':');
            if (colon < 0) continue;
            const QByteArray name = trimmed.left(colon).trimmed().toLower();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = parameter(value, "name");
                part.fileName = parameter(value, "filename");
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        part.body = body.mid(headersEnd + 4, next - headersEnd - 4);
        form.parts.append(part);
        // Skips that line break, leaving `at` on the delimiter as the loop expects.
        at = next + 2;
    }
}
