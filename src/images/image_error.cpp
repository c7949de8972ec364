/*
 * Builds the error for a failed image call and picks the text the user reads. fromResponse takes
 * code and detail from the body, then tries the known code's text, the detail and the HTTP status
 * in that order; the other factories have fixed texts and carry no code. The constructor stores
 * the text as UTF-8 as well, because what() returns a pointer that must stay valid as long as the
 * object does.
 */
#include "images/image_error.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Texts of the error codes the service sends.
const QHash<QString, QString>& codeTexts() {
    // Built on the first call and then shared. Returning a reference matters to fromResponse,
    // which compares an iterator from one call with the end from another.
    static const QHash<QString, QString> texts{
        {QStringLiteral("node_unknown"),
         QStringLiteral("Сервис пока не знает вашу ноду: она должна появиться на карте зеркала")},
        {QStringLiteral("bad_signature"), QStringLiteral("Подпись не принята — ключ ноды изменился? Попробуйте позже")},
        {QStringLiteral("stale_ts"), QStringLiteral("Неверное время на устройстве")},
        {QStringLiteral("no_mac"),
         QStringLiteral("Нода ещё не передала свои данные в сеть — подождите и попробуйте позже")},
        {QStringLiteral("banned"), QStringLiteral("Загрузка картинок для вас заблокирована")},
        {QStringLiteral("rate_limited"), QStringLiteral("Слишком часто, попробуйте позже")},
        {QStringLiteral("not_found"), QStringLiteral("Картинки уже нет")},
        {QStringLiteral("too_large"), QStringLiteral("Картинка слишком большая")},
        {QStringLiteral("bad_image"), QStringLiteral("Файл не похож на картинку")},
        {QStringLiteral("keys_unavailable"), QStringLiteral("Сервис временно недоступен")},
    };
    return texts;
}

}  // namespace

// _what is made from the member, since the parameter has been moved from by then; this needs
// _detail to be declared before _what.
ImageError::ImageError(QString detail, std::optional<QString> error)
    : _detail(std::move(detail)), _error(std::move(error)), _what(_detail.toUtf8()) {}

ImageError ImageError::fromResponse(int status, const QByteArray& body) {
    std::optional<QString> code;
    std::optional<QString> detail;
    // A body that is not valid JSON gives a null document, so code and detail stay unset and the
    // status text is used.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject()) {
        const QJsonObject object = doc.object();
        const QJsonValue error = object.value(QLatin1String("error"));
        // A code that is not text makes the whole answer unreadable; a malformed detail only
        // loses the detail.
        if (error.isString() || error.isNull() || error.isUndefined()) {
            // A null or absent code still lets the detail be read, while a number such as 5 skips
            // both.
            if (error.isString()) code = error.toString();
            // Trimming serves only the emptiness test; the detail is kept as it was sent.
            const QJsonValue text = object.value(QLatin1String("detail"));
            // An empty detail says nothing: fall back as if there were none.
            if (text.isString() && !text.toString().trimmed().isEmpty()) detail = text.toString();
        }
    }
    if (code) {
        const auto known = codeTexts().constFind(*code);
        if (known != codeTexts().cend()) return ImageError(*known, code);
    }
    // A code without a known text still travels with the error, here and in the fallback below.
    if (detail) return ImageError(*detail, code);
    // Status 502 with an HTML body ends here: the text names 502 and there is no code.
    return ImageError(QStringLiteral("сервер ответил %1").arg(status), code);
}

ImageError ImageError::timedOut() {
    return ImageError(QStringLiteral("Сервис картинок не отвечает — проверьте интернет"));
}

ImageError ImageError::noNodeKey() { return ImageError(QStringLiteral("Нет ключа ноды — подключитесь к своей ноде")); }

ImageError ImageError::badImageReference() { return ImageError(QStringLiteral("Неверная ссылка на картинку")); }
