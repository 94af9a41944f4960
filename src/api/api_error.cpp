/*
 * Builds the error values, through factories that choose between raised and library text. what_ is
 * declared last in the class, so text() already finds message_ and raised_ set when it fills
 * what_.
 */
#include "api/api_error.h"

ApiError::ApiError(const QString &message, bool raised, int httpStatus)
    : message_(message), raised_(raised), httpStatus_(httpStatus), what_(text().toStdString())
{
}

ApiError ApiError::raised(const QString &message, int httpStatus)
{
    return ApiError(message, true, httpStatus);
}

ApiError ApiError::fromLibrary(const QString &text, int httpStatus)
{
    return ApiError(text, false, httpStatus);
}

ApiError ApiError::explained(const QString &text, const QString &detail, int httpStatus)
{
    ApiError e(text, false, httpStatus);
    e.detail_ = detail;
    return e;
}

QString ApiError::text() const
{
    return raised_ ? QStringLiteral("Exception: ") + message_ : message_;
}
