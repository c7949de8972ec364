// What the report service answers: a report id that is non-empty text, or the report's own error
// with a text to show; nothing else escapes.
//
// Input: one byte choosing the status (200, 201, 429 or another), then the body.
#include "fuzz_app.h"
#include "fuzz_check.h"
#include "report/report_error.h"
#include "report/report_uploader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzApplication("report_answer_fuzz");
    if (size < 1) return 0;
    static const int statuses[] = {200, 201, 429, 500, 204, 302};
    const int status = statuses[data[0] % 6];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        const QString id = ReportUploader::readAnswer(status, body);
        FUZZ_CHECK(!id.isEmpty());
        FUZZ_CHECK(status == 200 || status == 201);
    } catch (const ReportError& error) {
        FUZZ_CHECK(!error.message().isEmpty());
    }
    return 0;
}
