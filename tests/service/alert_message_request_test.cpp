/*
 * Checks the texts that the alert and snack bar helpers hand over, read back from a recorder
 * instead of a screen.
 */
#include "service/alert_message.h"

#include <QObject>
#include <gtest/gtest.h>

// What each message form asks the presenter for.
TEST(AlertMessageRequests, FormsFillTheirDefaults)
{
    RecordingFeedback rec;
    QObject screen;
    AlertMessage::error(&screen, QStringLiteral("t"));
    // A title given by the caller replaces the default one; the first call, without a title, gets
    // the default.
    AlertMessage::error(&screen, QStringLiteral("t"), QStringLiteral("Request failed"));
    AlertMessage::success(&screen, QStringLiteral("t"));
    // The cancel text comes before the confirm text here, and the message before the title.
    // Swapping the first two would exchange the buttons' labels, which the last two checks would
    // catch.
    AlertMessage::warning(QStringLiteral("না"), QStringLiteral("হ্যাঁ"), &screen, QStringLiteral("t"), QStringLiteral("সতর্ক"));
    // Stops the test before the indexing below could run past the end.
    ASSERT_EQ(rec.alerts.size(), 4u);
    EXPECT_EQ(rec.alerts[0].title, QStringLiteral("দুঃখিত"));
    EXPECT_EQ(rec.alerts[0].confirmText, QStringLiteral("বুঝেছি"));
    EXPECT_FALSE(rec.alerts[0].cancelText.has_value());
    EXPECT_EQ(rec.alerts[1].title, QStringLiteral("Request failed"));
    EXPECT_EQ(rec.alerts[2].title, QStringLiteral("সম্পন্ন"));
    EXPECT_EQ(rec.alerts[2].type, AlertType::success);
    EXPECT_EQ(rec.alerts[3].cancelText.value_or(QString()), QStringLiteral("না"));
    EXPECT_EQ(rec.alerts[3].confirmText, QStringLiteral("হ্যাঁ"));
}

TEST(AlertMessageRequests, SnackBarTexts)
{
    RecordingFeedback rec;
    SnackBarMessage::error(nullptr, QStringLiteral("x"));
    // The last argument set to true leaves out the prefix, so the message is shown alone.
    SnackBarMessage::error(nullptr, QStringLiteral("x"), true);
    SnackBarMessage::success(nullptr, QStringLiteral("x"));
    SnackBarMessage::info(nullptr, QStringLiteral("x"));
    ASSERT_EQ(rec.snackBars.size(), 4u);
    EXPECT_EQ(rec.snackBars[0].shownText(), QStringLiteral("কিছু একটা ভুল হয়েছে: x"));
    EXPECT_EQ(rec.snackBars[1].shownText(), QStringLiteral("x"));
    EXPECT_EQ(rec.snackBars[2].shownText(), QStringLiteral("সম্পন্ন: x"));
    EXPECT_EQ(rec.snackBars[3].shownText(), QStringLiteral("ইনফরমেশন: x"));
}
