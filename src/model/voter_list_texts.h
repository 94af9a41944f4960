/*
 * Defines the Bangla labels as namespace-scope constants. `inline` gives the program one shared
 * object for each, however many sources include the header, and QStringLiteral lays the text out
 * as UTF-16 at compile time.
 */
#pragma once

// The voter list's own wording, kept in one place so the screen parts and the
// search state say the same thing.
#include <QString>

namespace VoterListTexts {

inline const QString searchHint = QStringLiteral("নাম, পিতা/মাতার নাম দিয়ে সার্চ...");
inline const QString fuzzyCheckbox = QStringLiteral("বানানের অল্প ভুলগুলোও রেজাল্টে দেখান");
inline const QString searchButton = QStringLiteral("সার্চ");
inline const QString simpleSearch = QStringLiteral("সিম্পল সার্চ");
inline const QString advancedSearch = QStringLiteral("অ্যাডভান্সড সার্চ");
// These six labels follow the order of VoterListSearch::AdvancedField, from serialNo = 0 to
// address = 5.
inline const QString serialLabel = QStringLiteral("সিরিয়াল নং (বাংলা)");
inline const QString nameBnLabel = QStringLiteral("ভোটারের নাম (বাংলা)");
inline const QString fatherBnLabel = QStringLiteral("বাবার নাম (বাংলা)");
inline const QString motherBnLabel = QStringLiteral("মা'র নাম (বাংলা)");
inline const QString dobLabel = QStringLiteral("জন্ম তারিখ (বাংলা)");
inline const QString addressLabel = QStringLiteral("ঠিকানা (বাংলা)");
// A bare word without spaces or number placeholders, like the two below, so code joining them with
// numbers must add the spacing.
inline const QString showing = QStringLiteral("দেখানো হচ্ছে");
inline const QString of = QStringLiteral("এর");
inline const QString page = QStringLiteral("পৃষ্ঠা");
inline const QString previousPage = QStringLiteral("পূর্ববর্তী পৃষ্ঠা");
inline const QString nextPage = QStringLiteral("পরবর্তী পৃষ্ঠা");
inline const QString fatherName = QStringLiteral("পিতার নাম");
inline const QString dateOfBirth = QStringLiteral("জন্ম তারিখ");

} // namespace VoterListTexts
