#pragma once

// How a list or page loaded from the service tells its user that a load failed.
//
// One failure, one message: the API client already shows one for some failures (a
// refusal that carries a message, no connection) and says so (Http::Response::reported,
// and every failed bulk download has shown its alert); the screen adds its own only
// when nothing was shown. A failed load never replaces what is shown: the screen keeps
// its rows, or, when it has none yet, shows the failure with a way to try again.
#include <QObject>
#include <QString>

namespace LoadFailure {

inline const QString listText = QStringLiteral("তালিকা আনা যায়নি। একটু পরে আবার চেষ্টা করুন।");
inline const QString resultText = QStringLiteral("ফলাফল আনা যায়নি। একটু পরে আবার চেষ্টা করুন।");
inline const QString retryLabel = QStringLiteral("আবার চেষ্টা করুন");

// The error snack bar with `text` on `context` while it is displayed, unless the
// failure has already been shown.
void report(QObject *context, bool alreadyReported, const QString &text = listText);

} // namespace LoadFailure
