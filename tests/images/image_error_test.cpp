/*
 * Checks how an answer of the image service becomes an ImageError with a text for the user and an
 * optional machine-readable code. fromResponse takes the HTTP status and the raw body and picks
 * the text in order: the fixed text of a known code, then the service's detail, then the bare
 * status. The other tests cover the errors made without an answer and the copying and rethrowing
 * that futures depend on.
 */
#include "images/image_error.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageError, EveryServiceCodeHasItsText) {
    const std::pair<const char*, const char*> table[] = {
        {"node_unknown", "Сервис пока не знает вашу ноду: она должна появиться на карте зеркала"},
        {"bad_signature", "Подпись не принята — ключ ноды изменился? Попробуйте позже"},
        {"stale_ts", "Неверное время на устройстве"},
        {"no_mac", "Нода ещё не передала свои данные в сеть — подождите и попробуйте позже"},
        {"banned", "Загрузка картинок для вас заблокирована"},
        {"rate_limited", "Слишком часто, попробуйте позже"},
        {"not_found", "Картинки уже нет"},
        {"too_large", "Картинка слишком большая"},
        {"bad_image", "Файл не похож на картинку"},
        {"keys_unavailable", "Сервис временно недоступен"},
    };
    // Each body carries a detail as well, so a lookup that missed the code would show up as
    // "service words".
    for (const auto& [code, text] : table) {
        // The code's text wins over the service's own detail.
        const ImageError error =
            ImageError::fromResponse(400, QByteArray(R"({"error":")") + code + R"(","detail":"service words"})");
        EXPECT_EQ(error.detail(), QString::fromUtf8(text)) << code;
        EXPECT_EQ(error.error(), QString::fromLatin1(code));
        EXPECT_EQ(error.text(), error.detail());
        // The same text as UTF-8 bytes, for callers that catch a plain std::exception.
        EXPECT_STREQ(error.what(), text);
    }
}

// Text and code are settled apart. With quota_exceeded and no detail the code has no text of its
// own, so the text falls to "сервер ответил 400", yet error() still returns quota_exceeded.
TEST(ImageError, FallsBackToDetailThenStatus) {
    struct Case {
        int status;
        QByteArray body;
        const char* text;
        std::optional<QString> code;
    };
    const Case cases[] = {
        {429, R"({"error":"rate_limited"})", "Слишком часто, попробуйте позже", "rate_limited"},
        {500, "<html>Internal Server Error</html>", "сервер ответил 500", std::nullopt},
        {502, "", "сервер ответил 502", std::nullopt},
        {400, R"({"error":"quota_exceeded","detail":"Квота исчерпана"})", "Квота исчерпана", "quota_exceeded"},
        {400, R"({"error":"quota_exceeded"})", "сервер ответил 400", "quota_exceeded"},
        {403, R"({"detail":"Только детали"})", "Только детали", std::nullopt},
        {403, R"({"error":null,"detail":"Только детали"})", "Только детали", std::nullopt},
        // A code that is not text makes the whole answer unreadable.
        {409, R"({"error":42,"detail":"игнорируется"})", "сервер ответил 409", std::nullopt},
        // A malformed detail is dropped, the code stays.
        {409, R"({"error":"conflict","detail":{"a":1}})", "сервер ответил 409", "conflict"},
        {409, R"({"error":"banned","detail":7})", "Загрузка картинок для вас заблокирована", "banned"},
        // An empty detail says nothing.
        {418, R"({"error":"teapot","detail":"  "})", "сервер ответил 418", "teapot"},
        // A JSON value that is not an object.
        {400, R"(["rate_limited"])", "сервер ответил 400", std::nullopt},
    };
    for (const Case& c : cases) {
        const ImageError error = ImageError::fromResponse(c.status, c.body);
        EXPECT_EQ(error.detail(), QString::fromUtf8(c.text)) << c.body.constData();
        EXPECT_EQ(error.error(), c.code) << c.body.constData();
    }
}

// These errors arise without an answer from the service, so a timeout has no code to carry.
TEST(ImageError, FixedTexts) {
    EXPECT_EQ(ImageError::timedOut().detail(), "Сервис картинок не отвечает — проверьте интернет");
    EXPECT_FALSE(ImageError::timedOut().error().has_value());
    EXPECT_EQ(ImageError::noNodeKey().detail(), "Нет ключа ноды — подключитесь к своей ноде");
}

// A QFuture keeps an exception through clone() and throws it again through raise(). Both must keep
// the real type and both fields, or a catch of ImageError around a future would miss it.
TEST(ImageError, SurvivesCloneAndRaise) {
    const ImageError original("текст", QString("code"));
    // The caller owns the raw pointer that clone() returns.
    std::unique_ptr<ImageError> copy(original.clone());
    try {
        copy->raise();
        FAIL() << "raise did not throw";
    } catch (const ImageError& e) {
        EXPECT_EQ(e.detail(), "текст");
        EXPECT_EQ(e.error(), QString("code"));
    }
}

}  // namespace
