#pragma once

// The empty and loading placeholders, centred in the space they get.
#include <QString>
#include <functional>
#include <optional>

class QObject;
class QWidget;

class NoData
{
public:
    // The "noData" animation and "কোন ডেটা পাওয়া যায়নি".
    static QWidget *empty(QObject *context = nullptr);
    // The "loading" animation and `message`, or "লোড হচ্ছে, অপেক্ষা করুন..." when none.
    static QWidget *loading(QObject *context = nullptr, const std::optional<QString> &message = std::nullopt);
    // A load that failed before anything could be shown: the "noData" animation, `message`
    // and the button "আবার চেষ্টা করুন" (object name "retryButton") that runs `onRetry`.
    static QWidget *failed(const QString &message, std::function<void()> onRetry);
};
