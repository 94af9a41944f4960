// Bangla letters with a nukta (য়, ড়, ঢ়) have two spellings in Unicode: one code point,
// or the base letter followed by U+09BC. They look alike on screen but compare unequal,
// so a text the screens share with the service, the tests or the data must keep the
// spelling it was given. The table holds those texts, each in the spelling (or, for one
// text used by two screens, the two spellings) they carry; every place under src/ that
// writes one of them, in either spelling, must use a listed one.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

const std::vector<std::vector<std::u16string>> spelledTexts = {
    {u" ডাউনলোড ফোল্ডারে সেভ হয\u09BCেছে"},
    {u" ডাটা পাওয\u09BCা গিয\u09BCেছে"},
    {u" মার্কা\u09DF ভোট দিন"},
    {u"URL Scheme সমর্থিত নয\u09BC বা পাওয\u09BCা যায\u09BCনি।"},
    {u"\\nগুগোল সাইন ইন\\nকরার জন্য ইন্টারনেট কানেকশন প্রয\u09BCোজন"},
    {u"অন্য জেলায\u09BC থাকেন"},
    {u"আপনি লগ আউট হয\u09BCে যাবেন"},
    {u"আমাদের গোপনীয\u09BCতা নীতি পড\u09BCুন"},
    {u"ইউনিয\u09BCন"},
    {u"ইউনিয\u09BCন নির্বাচন করুন"},
    {u"এনরোল হয\u09BCেছে", u"এনরোল হ\u09DFেছে"},
    {u"এনরোলমেন্ট সফলভাবে জমা দেওয\u09BCা হয\u09BCেছে"},
    {u"এরি\u09DFা ভিত্তিক"},
    {u"ওপেন করতে ব্যর্থ হয\u09BCেছে।"},
    {u"ওয\u09BCার্ড নির্বাচন করুন"},
    {u"কু\u09DCিগ্রাম"},
    {u"কুষ্টি\u09DFা"},
    {u"কোন ডাটা পাও\u09DFা যা\u09DFনি"},
    {u"কোন ডেটা পাও\u09DFা যা\u09DFনি"},
    {u"খাগ\u09DCাছ\u09DCি"},
    {u"খাসিয\u09BCা"},
    {u"খুঁজে পাওয\u09BCা যায\u09BCনি"},
    {u"গোপনীয\u09BCতা নীতি"},
    {u"চালানো যায\u09BCনি"},
    {u"চু\u09DFাডাঙ্গা"},
    {u"চু\u09DFাডাঙ্গা-১"},
    {u"ছবি তৈরি করতে ব্যর্থ হয\u09BCেছে"},
    {u"জ\u09DFপুরহাট"},
    {u"ডাউনলোড ডিরেক্টরি খুঁজে পাওয\u09BCা যায\u09BCনি"},
    {u"ন\u09DCাইল"},
    {u"নাম, পিতা/মাতার নাম দি\u09DFে সার্চ..."},
    {u"নারা\u09DFণগঞ্জ"},
    {u"নো\u09DFাখালী"},
    {u"পঞ্চগ\u09DC"},
    {u"পঞ্চগ\u09DC-১"},
    {u"পটু\u09DFাখালী"},
    {u"পাওয\u09BCা যায\u09BCনি"},
    {u"পিন কোড ভূল হ\u09DFেছে"},
    {u"পুনরায\u09BC চেষ্টা করুন"},
    {u"প্রক্রিয\u09BCাজাত করা হচ্ছে..."},
    {u"ফলাফল পাওয\u09BCা যায\u09BCনি"},
    {u"বগু\u09DCা"},
    {u"ব\u09DFোবৃদ্ধ"},
    {u"বা\u09DCিও\u09DFালা"},
    {u"ব্যক্তির তথ্য সংরক্ষণ করতে ব্যর্থ হয\u09BCেছে।"},
    {u"ব্যক্তির তথ্য সফলভাবে সংরক্ষণ করা হয\u09BCেছে।"},
    {u"ব্যবসা\u09DFী"},
    {u"ব্রাহ্মণবা\u09DCি\u09DFা"},
    {u"ভা\u09DCাটি\u09DFা"},
    {u"ভোট এলাকায\u09BC থাকেন"},
    {u"ভোট দি\u09DFেছে: "},
    {u"ভোট ফলাফল সাবমিট হ\u09DFেছে: "},
    {u"ভোটার কার্ড ডাউনলোড সফল হয\u09BCেছে"},
    {u"ভোটার কার্ড শেয\u09BCার করুন"},
    {u"ভোটার তথ্য লোড করতে সমস্যা হয\u09BCেছে।"},
    {u"ম\u09DFমনসিংহ"},
    {u"রাজবা\u09DCী"},
    {u"রি\u09DFেলটাইম ফলাফল"},
    {u"শরী\u09DFতপুর"},
    {u"শেয\u09BCার"},
    {u"শেয\u09BCার করতে ব্যর্থ: "},
    {u"সব অফলাইন ডাটা মুছে ফেলা হয\u09BCেছে"},
    {u"সবগুলো ফাইল ডাউনলোড হতে তুলনামূলক বেশী সম\u09DF লাগবে..."},
    {u"সার্ভার ডাউন হয\u09BCেছে"},
    {u"সিরি\u09DFাল নং"},
    {u"সিরি\u09DFাল নং (বাংলা)"},
    {u"সেন্টার ডাটা মুছে ফেলা হয\u09BCেছে"},
    {u"স্থানীয\u09BC ডাটাবেইজ যাচাই করা হচ্ছে..."},
    {u"হো\u09DFাটস্যাপ ওপেন করা হচ্ছে..."},
};

// The nukta letters in their two-code-point spelling, so both spellings of a text meet.
// `origin` receives, for each unit of the result, the index of the unit it came from.
QString decomposed(const QString &text, std::vector<qsizetype> *origin = nullptr)
{
    static const std::map<char16_t, char16_t> base{{u'\u09DF', u'\u09AF'}, {u'\u09DC', u'\u09A1'}, {u'\u09DD', u'\u09A2'}};
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto it = base.find(text[i].unicode());
        if (it == base.end()) {
            out += text[i];
            if (origin)
                origin->push_back(i);
            continue;
        }
        out += QChar(it->second);
        out += QChar(0x09BC);
        if (origin) {
            origin->push_back(i);
            origin->push_back(i);
        }
    }
    if (origin)
        origin->push_back(text.size());
    return out;
}

struct Found {
    QString file;
    qsizetype start = 0; // in the file's decomposed text
    qsizetype end = 0;
    QString written;     // as the file writes it
    size_t entry = 0;
};

// Every place where a table text stands in `text`, in either spelling.
std::vector<Found> findTexts(const QString &file, const QString &text)
{
    std::vector<qsizetype> origin;
    const QString flat = decomposed(text, &origin);
    std::vector<Found> found;
    for (size_t e = 0; e < spelledTexts.size(); ++e) {
        const QString key = decomposed(QString::fromStdU16String(spelledTexts[e].front()));
        for (qsizetype at = flat.indexOf(key); at >= 0; at = flat.indexOf(key, at + 1)) {
            const qsizetype from = origin[size_t(at)];
            const qsizetype to = origin[size_t(at + key.size())];
            found.push_back({file, at, at + key.size(), text.mid(from, to - from), e});
        }
    }
    return found;
}

// A short text inside a longer one of the table (a phrase within a sentence) follows the
// longer one's spelling.
bool insideAnother(const Found &f, const std::vector<Found> &all)
{
    for (const Found &o : all)
        if (o.start <= f.start && f.end <= o.end && o.end - o.start > f.end - f.start)
            return true;
    return false;
}

QString hexOfNukta(const QString &text)
{
    QString out;
    for (QChar c : text)
        out += (c.unicode() == 0x09BC || c.unicode() == 0x09DF || c.unicode() == 0x09DC || c.unicode() == 0x09DD)
                   ? QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper()
                   : QString(c);
    return out;
}

} // namespace

TEST(TextSpelling, SharedBanglaTextsKeepTheirNuktaSpelling)
{
    const QDir src(QStringLiteral(VELMORA_FIXTURES "/../../src"));
    ASSERT_TRUE(src.exists()) << src.path().toStdString();
    std::vector<Found> checked;
    QDirIterator it(src.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const auto all = findTexts(src.relativeFilePath(path), QString::fromUtf8(file.readAll()));
        for (const Found &f : all)
            if (!insideAnother(f, all))
                checked.push_back(f);
    }
    for (const Found &f : checked) {
        bool listed = false;
        for (const auto &spelling : spelledTexts[f.entry])
            listed = listed || f.written == QString::fromStdU16String(spelling);
        EXPECT_TRUE(listed) << f.file.toStdString() << ": \"" << hexOfNukta(f.written).toStdString()
                            << "\" should read \""
                            << hexOfNukta(QString::fromStdU16String(spelledTexts[f.entry].front())).toStdString()
                            << "\"";
    }
    // The scan does reach the texts: the seat tooltip, the PIN alert and the photo card's
    // call to vote are among them.
    QStringList files;
    for (const Found &f : checked)
        files << f.file;
    for (const char *file : {"provider/whole_country_result_table_state.cpp", "provider/provider_more_option.h",
                             "service/photo_card_faces.h"})
        EXPECT_TRUE(files.contains(QLatin1String(file))) << file;
}
