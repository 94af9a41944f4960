#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <string>

// A failure of a service request or of the bulk-data pipeline.
//
// Failures the application raises itself carry a message and read, in their text
// form, "Exception: " + message (that is what follows "Failed to load data: " in
// the download's alert). Failures reported by a library (network, cipher, archive,
// JSON) keep the library's text as it is, or, where a worker reads them, are
// explained in plain Bangla with the library's text kept apart for the log.
class ApiError : public std::exception
{
public:
    static ApiError raised(const QString &message, int httpStatus = 0);
    static ApiError fromLibrary(const QString &text, int httpStatus = 0);
    // A library failure told in plain words (`text`, what happened and what to do); the
    // library's own `detail` is for the log only.
    static ApiError explained(const QString &text, const QString &detail, int httpStatus = 0);

    // The message as raised (the library's text for library failures).
    const QString &message() const { return message_; }
    // The text form: "Exception: " + message for raised failures, else the text itself.
    QString text() const;
    // The HTTP status that caused the failure; 0 when no status was involved.
    int httpStatus() const { return httpStatus_; }
    // The technical reason behind an explained failure; empty otherwise.
    const QString &detail() const { return detail_; }

    const char *what() const noexcept override { return what_.c_str(); }

private:
    ApiError(const QString &message, bool raised, int httpStatus);

    QString message_;
    QString detail_;
    bool raised_ = true;
    int httpStatus_ = 0;
    std::string what_;
};

// The outcome of an asynchronous step: `value` when ok(), else `error`.
template <typename T>
struct ApiResult {
    T value{};
    std::optional<ApiError> error;
    bool ok() const { return !error.has_value(); }
};
