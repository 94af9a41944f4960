/*
 * Checks how a candidate list in CSV becomes rows, how a voter's seat is found in them and how the
 * address of the candidate's photo is built. The first tests hand bytes straight to the reader and
 * compare cells in header order. The later ones fetch the sheet from a test service, where the
 * outcome arrives through a callback that the test has to wait for. The sheet's address lives in
 * the settings, so a test that needs another reply changes them before it loads. Seat names match
 * across both spellings of a nukta letter, but photo addresses do not.
 */
#include "service/candidate_sheet.h"

#include "api/api_test_support.h"
#include "api/plain_get.h"
#include "candidate_sample.h"
#include "support/pool_hold.h"

#include <gmock/gmock.h>

#include <QFile>
#include <QImage>
#include <QThread>
#include <set>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// ড, ঢ and য with a separate nukta, and their single letters.
const QString kDda = QStringLiteral(u"\u09A1\u09BC");
// Unicode excludes these single letters from composition, so even NFC yields the two-character
// form. The results expected below go the other way, towards the single letter, which is why a
// standard normalisation cannot replace normalizeBengali.
const QString kDdaOne = QStringLiteral(u"\u09DC");
const QString kRha = QStringLiteral(u"\u09A2\u09BC");
const QString kRhaOne = QStringLiteral(u"\u09DD");
const QString kYya = QStringLiteral(u"\u09AF\u09BC");
const QString kYyaOne = QStringLiteral(u"\u09DF");

// Reads a body that is expected to parse. EXPECT does not end the test, so a failure is reported
// with the reader's error text and the caller goes on with an empty sheet.
CandidateSheet readOk(const QByteArray &body, CandidateSheet::Cells cells = CandidateSheet::Cells::AsRead)
{
    QString error;
    auto sheet = CandidateSheet::read(body, cells, &error);
    EXPECT_TRUE(sheet.has_value()) << error.toStdString();
    return sheet.value_or(CandidateSheet{});
}

// Keeps the order in which the row yields its cells, so a comparison covers the place of each
// column as well as its value.
std::vector<std::pair<std::string, std::string>> cellsOf(const CandidateRow &row)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto &[k, v] : row.cells())
        out.emplace_back(k.toStdString(), v.toStdString());
    return out;
}

using Cells = std::vector<std::pair<std::string, std::string>>;

} // namespace

// Pins the shape of a row. For "a,b,a" over "x,y,z" the name a keeps place 0 but takes z from the
// third column, so the row has two cells. An unquoted 007 is treated as a number and written back
// as 7, while quotes keep it as text. Only CR LF ends a line here: with bare LF the whole of
// "a,b\n1,2\n" belongs to the header, which leaves no rows.
TEST(CandidateSheetRead, RowMap)
{
    struct Case {
        const char *name;
        QByteArray body;
        std::vector<Cells> rows;
    } cases[] = {
        {"header only: no rows", "constituencyBn,candidateBn,party", {}},
        {"header and CR LF only: no rows", "constituencyBn,party\r\n", {}},
        {"one row, keys in header order", "party,constituencyBn\r\nTKV,ঢাকা-১৪",
         {{{"party", "TKV"}, {"constituencyBn", "ঢাকা-১৪"}}}},
        {"unquoted 007 reads 7, quoted keeps 007", "constituency,constituencyId\r\n007,\"007\"",
         {{{"constituency", "7"}, {"constituencyId", "007"}}}},
        {"cells past the header are dropped", "a,b\r\n1,2,3,4", {{{"a", "1"}, {"b", "2"}}}},
        {"a repeated name: first place, last column's cell", "a,b,a\r\nx,y,z", {{{"a", "z"}, {"b", "y"}}}},
        {"a row of empty cells", "a,b\r\n,", {{{"a", ""}, {"b", ""}}}},
        // One ragged line must not cost the whole sheet: missing cells read as empty.
        {"fewer cells than the header", "a,b,c\r\nx\r\np,q,r", {{{"a", "x"}, {"b", ""}, {"c", ""}}, {{"a", "p"}, {"b", "q"}, {"c", "r"}}}},
        {"an empty line between rows", "a,b\r\n1,2\r\n\r\n3,4",
         {{{"a", "1"}, {"b", "2"}}, {{"a", ""}, {"b", ""}}, {{"a", "3"}, {"b", "4"}}}},
        {"cells are taken as read", "party , a\r\n BNP ,x", {{{"party ", " BNP "}, {" a", "x"}}}},
        {"bare LF lines are one header row", "a,b\n1,2\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CandidateSheet sheet = readOk(c.body);
        // Has to stop the test on a mismatch, because the loop indexes the sheet's rows by the
        // expected count.
        ASSERT_EQ(sheet.rows.size(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(cellsOf(sheet.rows[i]), c.rows[i]) << "row " << i;
    }
}

namespace {

// Builds names c0, c1 and so on, then rows that hold just their first cell, which the reader fills
// up with empty ones. sheetOf(3, 2) gives "c0,c1,c2\r\n0\r\n1\r\n", so even the long sheets stay
// small.
QByteArray sheetOf(int columns, int rows)
{
    QByteArrayList names;
    for (int c = 0; c < columns; ++c)
        names << "c" + QByteArray::number(c);
    QByteArray body = names.join(',') + "\r\n";
    for (int r = 0; r < rows; ++r)
        body += QByteArray::number(r) + "\r\n";
    return body;
}

} // namespace

// Both limits are inclusive: 200 columns and 10000 rows are read, 201 or 10001 are refused. The
// header line does not count as a row. A refusal returns no sheet and carries the same text as a
// failed download, so callers need no separate case for it.
TEST(CandidateSheetRead, SheetsBeyondTheBoundsAreRefusedWithTheLoadFailure)
{
    QFile wide(QStringLiteral(VELMORA_FIXTURES "/crashes/candidate_sheet/wide_sheet_5000_columns_1000_rows.csv"));
    // A fixture that did not open would give an empty body, which is refused as well, but for its
    // missing header row and not for its size.
    ASSERT_TRUE(wide.open(QIODevice::ReadOnly));
    const struct {
        const char *name;
        QByteArray body;
        bool read;
    } cases[] = {
        {"widest allowed", sheetOf(200, 3), true},
        {"one column too many", sheetOf(201, 3), false},
        {"longest allowed", sheetOf(3, 10000), true},
        {"one row too many", sheetOf(3, 10001), false},
        {"the sheet that froze the screen", wide.readAll(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto sheet = CandidateSheet::read(c.body, CandidateSheet::Cells::AsRead, &error);
        EXPECT_EQ(sheet.has_value(), c.read);
        if (!c.read) {
            EXPECT_EQ(error, QStringLiteral("Failed to load Google Sheet"));
        }
    }
    // Every distinct name of a wide sheet keeps its first place and its last column's cell.
    const CandidateSheet sheet = readOk("a,b,c,a,b,a\r\n1,2,3,4,5,6");
    // The name a stands in columns 1, 4 and 6, so it keeps the first place and takes 6. The name b
    // stands in columns 2 and 5 and takes 5, and c occurs once and keeps 3.
    EXPECT_EQ(cellsOf(sheet.rows[0]), (Cells{{"a", "6"}, {"b", "5"}, {"c", "3"}}));
}

// A column is found only if blanks and case agree. value() reports a missing column as no value,
// whereas text() turns it into an empty string, so a caller of text() cannot tell a missing column
// from an empty cell.
TEST(CandidateSheetRead, HeaderLookupIsExact)
{
    const CandidateSheet sheet = readOk("party ,constituencyBn\r\nBNP,ঢাকা-১");
    EXPECT_THAT(sheet.header, ElementsAre(QStringLiteral("party "), QStringLiteral("constituencyBn")));
    ASSERT_EQ(sheet.rows.size(), 1u);
    const CandidateRow &row = sheet.rows[0];
    EXPECT_FALSE(row.value(u"party").has_value());
    EXPECT_EQ(row.value(u"party ").value_or(QString()), QStringLiteral("BNP"));
    EXPECT_FALSE(row.value(u"Party ").has_value());
    EXPECT_EQ(row.text(u"constituencyId"), QString());
}

TEST(CandidateSheetRead, ByteOrderMarkAndUtf8)
{
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows, and the c of constituencyBn is one. If the mark were kept, it would become part of
    // the first name and the lookup by constituencyBn would find nothing.
    const CandidateSheet withMark = readOk("\xEF\xBB\xBF" "constituencyBn,party\r\nবগুড়া-১,TKV");
    ASSERT_EQ(withMark.header.size(), 2);
    EXPECT_EQ(withMark.header[0], QStringLiteral("constituencyBn"));
    EXPECT_EQ(withMark.rows.at(0).text(u"constituencyBn"), QStringLiteral("বগুড়া-১"));

    // The byte offset counts from zero: 14 for constituencyBn, 1 for the comma, 5 for party and 2
    // for CR LF put the C3 at 22. C3 needs a continuation byte and 28 is none. In the last case E0
    // A6 starts a three-byte sequence that the body ends too early.
    struct Failure {
        const char *name;
        QByteArray body;
        const char *error;
    } failures[] = {
        {"empty body", "", "no header row"},
        {"only a byte-order mark", "\xEF\xBB\xBF", "no header row"},
        {"malformed UTF-8", "constituencyBn,party\r\n\xC3\x28,TKV", "invalid UTF-8 at byte 22"},
        {"cut-off sequence at the end", "a,b\r\n\xE0\xA6", "invalid UTF-8"},
    };
    for (const Failure &f : failures) {
        SCOPED_TRACE(f.name);
        QString error;
        EXPECT_FALSE(CandidateSheet::read(f.body, CandidateSheet::Cells::AsRead, &error).has_value());
        EXPECT_THAT(error.toStdString(), HasSubstr(f.error));
    }
}

// Trimming covers header names, plain cells and the inside of quoted cells. The blanks around 007
// do not turn it into text: it still reads as the number 7. The last line has one cell for three
// columns and is filled up with empty ones.
TEST(CandidateSheetRead, PhotoCardTrimsHeaderNamesAndCells)
{
    const CandidateSheet sheet =
        readOk(" constituency ,constituencyBn , party\r\n  007 ,\" বগুড়া-১ \", TKV \r\n158", CandidateSheet::Cells::Trimmed);
    EXPECT_THAT(sheet.header, ElementsAre(QStringLiteral("constituency"), QStringLiteral("constituencyBn"),
                                          QStringLiteral("party")));
    ASSERT_EQ(sheet.rows.size(), 2u);
    EXPECT_EQ(cellsOf(sheet.rows[0]), (Cells{{"constituency", "7"}, {"constituencyBn", "বগুড়া-১"}, {"party", "TKV"}}));
    EXPECT_EQ(cellsOf(sheet.rows[1]), (Cells{{"constituency", "158"}, {"constituencyBn", ""}, {"party", ""}}));
}

// Blanks at the ends go, an inner run of blanks or tabs becomes one blank, and a letter with a
// separate nukta becomes the single letter. A blank before the hyphen is reduced but not removed,
// so "বাজার\t-১" and "বাজার-১" remain different names. A letter that is already single passes
// unchanged.
TEST(CandidateSheetMatch, NormaliseBengali)
{
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {"  বগুড" + QString(QChar(0x09BC)) + "া-১ ", "বগু" + kDdaOne + "া-১"},
        {"কক্স   বাজার\t-১", "কক্স বাজার -১"},
        {kRha + kYya + kDda, kRhaOne + kYyaOne + kDdaOne},
        {kDdaOne, kDdaOne},
        {"\n", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(normalizeBengali(c.in), c.out) << c.in.toStdString();
}

// A row matches by its number or by its normalised name, and the first matching row is returned.
// For id 2 with the name বগুড়া-১ the number belongs to the seventh row and the name to the
// second, and the second wins: a number has no priority over a name that matches earlier.
TEST(CandidateSheetMatch, SeatByNumberOrNormalisedName)
{
    // As the photo card reads a sheet: trimmed cells, unquoted numbers canonical.
    const QByteArray body = "constituency,constituencyBn,candidateBn,party\r\n"
                            ",,খালি সারি,\r\n"
                            "007,বগু" + kDdaOne.toUtf8() + "া-১,মোঃ নুরুল ইসলাম,TKV\r\n"
                            "8,চাঁপাইনবাবগঞ্জ-১,সৈয়দ আনিসুর রহমান,NCP\r\n"
                            "\"009\",নোয়াখালী-২,বেগম নাসরিন আক্তার,TKV\r\n"
                            "10,কক্সবাজার  -১,আবু কামরুল হাসান,BDP\r\n"
                            "12," + kRhaOne.toUtf8() + "াকা-৯,শেখ সাইফুল আলম,TKV\r\n"
                            "2,বগু" + kDdaOne.toUtf8() + "া-২,অধ্যাপক জাহিদুল কবির,TKV\r\n"
                            "300,বান্দরবান-১,মুফতি আতিকুর রহমান,KM";
    // The first row has neither number nor name. It would be found by a voter without id and seat
    // name if empty texts were compared like others, so empty wanted values have to be left out of
    // the comparison.
    const CandidateSheet sheet = readOk(body, CandidateSheet::Cells::Trimmed);
    ASSERT_EQ(sheet.rows.size(), 8u);

    struct Case {
        const char *name;
        QString id;
        QString seatName;
        const char *candidate; // nullptr: no row
    } cases[] = {
        {"unquoted 007 matches voter seat 7", "7", "", "মোঃ নুরুল ইসলাম"},
        {"the voter's id is trimmed", " 300 ", "", "মুফতি আতিকুর রহমান"},
        {"a quoted 009 stays 009", "9", "", nullptr},
        {"quoted 009 matched as written", "009", "", "বেগম নাসরিন আক্তার"},
        {"ড + nukta matches ড়", "", "বগুড" + QString(QChar(0x09BC)) + "া-১", "মোঃ নুরুল ইসলাম"},
        {"য + nukta matches য়", "", "নোয" + QString(QChar(0x09BC)) + "াখালী-২", "বেগম নাসরিন আক্তার"},
        {"ঢ + nukta matches ঢ়", "", kRha + "াকা-৯", "শেখ সাইফুল আলম"},
        {"extra blanks on either side do not matter", "", "  কক্সবাজার -১ ", "আবু কামরুল হাসান"},
        {"name matches when the id does not", "999", "চাঁপাইনবাবগঞ্জ-১", "সৈয়দ আনিসুর রহমান"},
        {"the first row in sheet order wins", "2", "বগুড়া-১", "মোঃ নুরুল ইসলাম"},
        {"empty wanted id and name match no empty row", "", "", nullptr},
        {"no such seat", "301", "ঢাকা-২১", nullptr},
        {"a different letter is no match", "", "বগুরা-১", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Ids are compared as text once the wanted one is trimmed: " 300 " finds 300, but 9 does
        // not find the quoted 009. Names are normalised on both sides, so the two blanks before
        // the hyphen in the sheet match the single one in the wanted name.
        const CandidateRow *row = CandidateSheet::findSeat(sheet.rows, c.id, c.seatName);
        if (!c.candidate) {
            EXPECT_EQ(row, nullptr) << (row ? row->text(u"candidateBn").toStdString() : "");
            continue;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(u"candidateBn").toStdString(), c.candidate);
    }
}

// These rows have no constituency column at all. The missing number must neither match nor stop
// the comparison by name. With the name empty as well, nothing is left to compare and the result
// is null.
TEST(CandidateSheetMatch, SheetWithoutANumberColumnStillMatchesByName)
{
    const std::vector<CandidateRow> rows = {
        {{"constituencyBn", "ঢাকা-১৪"}, {"candidateBn", "ক"}},
        {{"constituencyBn", "ঢাকা-১৫"}, {"candidateBn", "খ"}},
    };
    const CandidateRow *row = CandidateSheet::findSeat(rows, QStringLiteral("188"), QStringLiteral("ঢাকা-১৫"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(u"candidateBn"), QStringLiteral("খ"));
    EXPECT_EQ(CandidateSheet::findSeat(rows, QStringLiteral("188"), QString()), nullptr);
}

// The seat name is encoded as a single path segment and .png is added. A slash becomes %2F, so
// "../a/b" stays one file name inside the folder, and ? and # cannot start a query or fragment. A
// literal %20 becomes %2520 and so decodes to what was given. Nothing is trimmed or normalised,
// which is why ড with a separate nukta leads to a different address than ড়.
TEST(CandidatePhoto, AddressIsTheFolderPlusTheEncodedSeatName)
{
    TestEnv env;
    Settings::setInstance(TestEnv::offlineSettings());
    const QString folder = Settings::instance().candidateFolderUrl();
    // The closing slash matters, since the encoded name is compared as text directly appended to
    // this folder.
    ASSERT_TRUE(folder.endsWith(QStringLiteral("/repo/main/static_data/velmora/candidates/")));
    const QUrl folderUrl(folder);

    struct Case {
        const char *name;
        QString seat;
        const char *encodedFile;
    } cases[] = {
        {"Bangla letters as UTF-8 escapes", "ঢাকা-১৪", "%E0%A6%A2%E0%A6%BE%E0%A6%95%E0%A6%BE-%E0%A7%A7%E0%A7%AA.png"},
        {"a blank", "a b", "a%20b.png"},
        {"nothing trimmed", " x ", "%20x%20.png"},
        {"empty name", "", ".png"},
        {"path and query characters stay in the name", "../a/b?c#d%20", "..%2Fa%2Fb%3Fc%23d%2520.png"},
        {"single-letter ড়", kDdaOne, "%E0%A7%9C.png"},
        {"ড + nukta is another file", kDda, "%E0%A6%A1%E0%A6%BC.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl url = candidatePhotoUrl(c.seat);
        ASSERT_TRUE(url.isValid());
        EXPECT_EQ(url.scheme(), folderUrl.scheme());
        EXPECT_EQ(url.host(), folderUrl.host());
        EXPECT_EQ(url.port(), folderUrl.port());
        EXPECT_FALSE(url.hasQuery());
        EXPECT_FALSE(url.hasFragment());
        // Compared in encoded form, because the default text form of a QUrl decodes some escapes
        // and could hide a difference.
        EXPECT_EQ(QString::fromLatin1(url.toEncoded()), QString::fromLatin1(folderUrl.toEncoded()) + c.encodedFile);
        // The decoded path is the folder and the name as written, in one segment.
        EXPECT_EQ(url.path(QUrl::FullyDecoded), folderUrl.path() + c.seat + ".png");
        // Normalising would resolve a ".." segment. Equality shows that none is left: in "..%2Fa"
        // the dots are only the start of a longer file name.
        EXPECT_EQ(url.adjusted(QUrl::NormalizePathSegments), url);
    }
}

// ---- the sheet over the network -----------------------------------------------------

namespace {

// Runs the loader against the test service of ApiTest. Tests touch service() before they load, and
// useSheetAddress builds on its base address.
class CandidateSheetLoad : public ApiTest
{
protected:
    // Turns the callback into a return value: the lambda fills two locals and waitFor runs until
    // the flag is set. The null receiver ties the answer to no object's lifetime. The flag is
    // checked right after the call, so an answer given from inside load() fails the test.
    CandidateSheet::Outcome load(CandidateSheet::Cells cells = CandidateSheet::Cells::AsRead)
    {
        CandidateSheet::Outcome out;
        bool called = false;
        CandidateSheet::load(cells, nullptr, [&](CandidateSheet::Outcome o) {
            out = std::move(o);
            called = true;
        });
        EXPECT_FALSE(called) << "the answer must come after the call has returned";
        EXPECT_TRUE(waitFor(called));
        return out;
    }
    // Changes a copy and installs it, which leaves the other settings as they were. Call it before
    // load().
    void useSheetAddress(const std::string &pathAndQuery)
    {
        Settings s = Settings::instance();
        s.candidateSheetUrl = QString::fromStdString(service().baseUrl() + pathAndQuery);
        Settings::setInstance(s);
    }
    // Builds a path whose query tells the service which status and body to answer with. The body
    // is percent-encoded, as its line breaks, separators and raw bytes would otherwise break the
    // query: "a,b\r\n" becomes a%2Cb%0D%0A.
    static std::string replyPath(int status, const QByteArray &body)
    {
        return "/api/test/reply?status=" + std::to_string(status) + "&type=text%2Fcsv&body="
             + body.toPercentEncoding().toStdString();
    }
};

} // namespace

TEST_F(CandidateSheetLoad, TheLocalSheetHasEverySeat)
{
    service();
    // With a token stored, the check for a missing Authorization header further down means
    // something. Without one, no request could carry a credential anyway.
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("tok-sheet-1"));
    const CandidateSheet::Outcome out = load();
    ASSERT_TRUE(out.sheet.has_value()) << out.error.toStdString();
    const CandidateSheet &sheet = *out.sheet;
    EXPECT_THAT(sheet.header,
                ElementsAre("constituencyId", "constituency", "constituencyBn", "constituencyEn", "candidate",
                            "candidateBn", "candidateEn", "party", "partyFullName"));
    // The reference for the sheet. Row i and seat i describe the same seat, as both are ordered by
    // seat number starting at 1.
    const auto &seats = candidate_sample::seats();
    ASSERT_EQ(sheet.rows.size(), 300u);
    // A set drops repeats, so its final size of 300 shows that no two seats share a name. Seats
    // are matched by name, and a repeated name would always lead to the first of them.
    std::set<QString> names;
    const std::set<QString> alliance = {"TKV", "NCP", "ABP", "LDP", "BNIP", "BKA", "BKM", "KM", "BDP"};
    int quotedNames = 0;
    for (std::size_t i = 0; i < seats.size(); ++i) {
        const CandidateRow &row = sheet.rows[i];
        const auto &seat = seats[i];
        SCOPED_TRACE(seat.nameEn);
        // The zero-padded id is unquoted in the export, so it reads as the plain number.
        EXPECT_EQ(row.text(u"constituencyId"), QString::number(i + 1));
        EXPECT_EQ(row.text(u"constituency"), QString::number(i + 1));
        EXPECT_EQ(row.text(u"constituencyBn").toStdString(), seat.nameBn);
        EXPECT_EQ(row.text(u"candidateEn").toStdString(), seat.candidateEn);
        EXPECT_EQ(row.text(u"candidateBn").toStdString(), seat.candidateBn);
        EXPECT_FALSE(row.text(u"candidateBn").isEmpty());
        EXPECT_TRUE(alliance.count(row.text(u"party")));
        // A separate nukta in the sheet would also change the photo address, which is built from
        // this name without normalising.
        EXPECT_FALSE(row.text(u"constituencyBn").contains(QChar(0x09BC))) << "the sheet writes ড় ঢ় য় as one letter";
        names.insert(row.text(u"constituencyBn"));
        // Adds 1 for a name that holds a double quote. CSV has to escape such a name, so at least
        // one of them makes the comparison of candidateEn above cover the unescaping.
        quotedNames += row.text(u"candidateEn").contains(u'"');
    }
    EXPECT_EQ(names.size(), 300u);
    EXPECT_GT(quotedNames, 0) << "some English names carry a pet name in double quotes";
    EXPECT_EQ(sheet.rows[0].text(u"constituencyBn"), QStringLiteral("পঞ্চগ") + kDdaOne + QStringLiteral("-১"));
    EXPECT_EQ(sheet.rows[299].text(u"constituencyBn"), QStringLiteral("বান্দরবান"));

    // A plain GET: no content type, and no credential even though the sheet lies on the service's host.
    const auto requests = service().requestsTo("/sheet/candidates.csv");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_THAT(requests[0].query, HasSubstr("output=csv"));
    EXPECT_EQ(requests[0].headers.count("Authorization"), 0u);
    EXPECT_EQ(requests[0].headers.count("Content-Type"), 0u);
    EXPECT_TRUE(feedback.alerts.empty());
    EXPECT_TRUE(feedback.snackBars.empty());
}

// Only status 200 counts as success: a 201 with a readable sheet fails too. Errors of the download
// and errors of the reader arrive the same way, as an outcome without a sheet but with a text. It
// is up to the caller to show anything, since the loader itself raises no alert or snack bar.
TEST_F(CandidateSheetLoad, FailuresEndTheLoadWithoutAMessage)
{
    service();
    struct Case {
        const char *name;
        std::string path;
        const char *error;
    } cases[] = {
        {"not found", replyPath(404, "a,b\r\n1,2"), "Failed to load Google Sheet"},
        {"created is not OK either", replyPath(201, "a,b\r\n1,2"), "Failed to load Google Sheet"},
        {"server error", replyPath(500, ""), "Failed to load Google Sheet"},
        {"empty body", replyPath(200, ""), "no header row"},
        {"malformed UTF-8", replyPath(200, "a,b\r\n\xFF,1"), "invalid UTF-8"},
        {"closed port", "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The empty path marks the case without a reply. It uses the address from the offline
        // settings, and as its error is null in the table, any text that is not empty will do.
        if (c.path.empty()) {
            Settings s = Settings::instance();
            s.candidateSheetUrl = TestEnv::offlineSettings().candidateSheetUrl;
            Settings::setInstance(s);
        } else {
            useSheetAddress(c.path);
        }
        const CandidateSheet::Outcome out = load();
        EXPECT_FALSE(out.sheet.has_value());
        EXPECT_FALSE(out.error.isEmpty());
        if (c.error) {
            EXPECT_THAT(out.error.toStdString(), HasSubstr(c.error));
        }
    }
    EXPECT_TRUE(feedback.alerts.empty());
    EXPECT_TRUE(feedback.snackBars.empty());
}

TEST_F(CandidateSheetLoad, RaggedRowFromTheServiceKeepsTheSheet)
{
    service();
    useSheetAddress(replyPath(200, "constituency,constituencyBn,candidateBn,party\r\n1,পঞ্চগড়-১\r\n\r\n2,পঞ্চগড়-২,বেগম শাহানা পারভীন,NCP\r\n"));
    const CandidateSheet::Outcome out = load();
    ASSERT_TRUE(out.sheet.has_value()) << out.error.toStdString();
    // The line with two cells keeps its place and reads empty for the other two columns. The blank
    // line gives a row of four empty cells, and the CR LF at the end adds no row, so three rows
    // remain.
    ASSERT_EQ(out.sheet->rows.size(), 3u);
    EXPECT_EQ(cellsOf(out.sheet->rows[0]),
              (Cells{{"constituency", "1"}, {"constituencyBn", "পঞ্চগড়-১"}, {"candidateBn", ""}, {"party", ""}}));
    EXPECT_EQ(cellsOf(out.sheet->rows[1]), (Cells{{"constituency", ""}, {"constituencyBn", ""}, {"candidateBn", ""}, {"party", ""}}));
    EXPECT_EQ(out.sheet->rows[2].text(u"party"), QStringLiteral("NCP"));
}

// /sheet/hop/N takes N + 1 redirects, so 4 just reaches the limit of five and 5 goes one beyond
// it. The second load must fail as a whole, not return the last redirect as a sheet.
TEST_F(CandidateSheetLoad, RedirectsUpToFiveAreFollowed)
{
    service();
    useSheetAddress("/sheet/hop/4"); // five redirects
    CandidateSheet::Outcome out = load();
    ASSERT_TRUE(out.sheet.has_value()) << out.error.toStdString();
    EXPECT_EQ(out.sheet->rows.size(), 300u);

    useSheetAddress("/sheet/hop/5"); // six
    out = load();
    EXPECT_FALSE(out.sheet.has_value());
    EXPECT_FALSE(out.error.isEmpty());
}

TEST_F(CandidateSheetLoad, TheRequestLimitApplies)
{
    service().setFailure("/sheet/", TestService::Failure::SlowHeaders, 300);
    // Shorter than the time for which the service holds back its headers, so the limit expires
    // first. It has to be set before the load starts.
    ApiConfig::setRequestTimeout(std::chrono::milliseconds(100));
    const CandidateSheet::Outcome out = load();
    EXPECT_FALSE(out.sheet.has_value());
    EXPECT_EQ(out.error, QStringLiteral("Request timeout - server took too long to respond"));
}

TEST_F(CandidateSheetLoad, AGoneReceiverHearsNothing)
{
    service();
    auto receiver = std::make_unique<QObject>();
    bool called = false;
    CandidateSheet::load(CandidateSheet::Cells::AsRead, receiver.get(), [&](CandidateSheet::Outcome) { called = true; });
    // Destroyed before any event is processed, so the request is already under way when its
    // receiver goes.
    receiver.reset();
    // There is no callback to wait for, so the wait is for the network reply itself. Without it
    // the flag would be false simply because nothing had arrived yet.
    ReplyCounter replies;
    ASSERT_TRUE(replies.waitForReplies(1));
    EXPECT_FALSE(called);
}

TEST_F(CandidateSheetLoad, TheSheetIsReadOffTheUiThreadAndAGoneReceiverStillHearsNothing)
{
    service();
    useSheetAddress(replyPath(200, "a,b\r\n1,2\r\n"));
    auto receiver = std::make_unique<QObject>();
    bool called = false;
    {
        // The reading waits in the pool's queue until the receiver has gone.
        PoolHold pool;
        // The order in this block is the test: hold the pool, load, wait for the reply, then
        // destroy the receiver. Leaving the block releases the pool, so the sheet is read when
        // nobody is left to hear about it. A loader that checked the receiver only on arrival of
        // the reply would still call back.
        CandidateSheet::load(CandidateSheet::Cells::AsRead, receiver.get(), [&](CandidateSheet::Outcome) { called = true; });
        ReplyCounter replies;
        ASSERT_TRUE(replies.waitForReplies(1));
        receiver.reset(); // the reply is in; its reading waits for the pool
    }
    // Lets an outcome that was posted to this thread be delivered, so that a wrong call would show
    // up in the next check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);

    // With the receiver alive, the outcome arrives on the UI thread.
    QObject alive;
    // Empty until the callback has run, so it tells both whether the outcome came and on which
    // thread.
    std::optional<bool> onUiThread;
    CandidateSheet::load(CandidateSheet::Cells::AsRead, &alive, [&](CandidateSheet::Outcome o) {
        EXPECT_TRUE(o.sheet.has_value());
        onUiThread = QThread::currentThread() == qApp->thread();
    });
    bool done = false;
    QTimer poll;
    // waitFor watches a plain bool, so a short timer keeps copying into it whether the optional
    // has been filled.
    QObject::connect(&poll, &QTimer::timeout, [&] { done = onUiThread.has_value(); });
    poll.start(1);
    ASSERT_TRUE(waitFor(done));
    EXPECT_TRUE(*onUiThread);
}

TEST_F(CandidateSheetLoad, PhotoCardLookupFindsTheVotersCandidate)
{
    service();
    const auto &seats = candidate_sample::seats();
    // The sample voters spell their seat with a separate nukta, as typed.
    const QString bogura6 = QStringLiteral("বগুড") + QChar(0x09BC) + QStringLiteral("া-৬");

    struct Case {
        const char *name;
        QString id;
        QString seatName;
        // The loop reads 0 as a number still to be found by name, and a negative value as no
        // candidate expected.
        int seat; // 0: none
    } cases[] = {
        {"by number", "158", "", 158},
        {"by name written with a separate nukta", "", bogura6, 0},
        {"unknown seat", "0", "কোথাও-১", -1},
    };
    // Not const, because the case's seat number may be filled in below.
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The sample holds the single letter and the wanted name a separate nukta, so both sides
        // are normalised before they are compared. Seat numbers start at 1, so 0 is free to mean
        // undecided.
        if (c.seat == 0)
            for (const auto &s : seats)
                if (normalizeBengali(QString::fromStdString(s.nameBn)) == normalizeBengali(c.seatName))
                    c.seat = s.number;
        std::optional<CandidateModel> found;
        bool called = false;
        CandidateSheet::findCandidate(c.id, c.seatName, nullptr, [&](std::optional<CandidateModel> m) {
            found = std::move(m);
            called = true;
        });
        ASSERT_TRUE(waitFor(called));
        if (c.seat < 0) {
            EXPECT_FALSE(found.has_value());
            continue;
        }
        // If no sample name had matched, the seat would still be 0 and the index below would wrap
        // around to a huge value.
        ASSERT_GT(c.seat, 0);
        ASSERT_TRUE(found.has_value());
        const auto &seat = seats[std::size_t(c.seat - 1)];
        EXPECT_EQ(found->constituency, QString::number(c.seat));
        EXPECT_EQ(found->constituencyBn, QString::fromStdString(seat.nameBn));
        EXPECT_EQ(found->candidate, QString::fromStdString(seat.candidateEn));
        EXPECT_EQ(found->candidateBn, QString::fromStdString(seat.candidateBn));
        EXPECT_EQ(found->party, QString::fromStdString(seat.party));
    }

    // A sheet that fails to load gives no candidate and no message.
    service().setFailure("/sheet/", TestService::Failure::NotFound);
    bool called = false;
    // Starts with a value, so that an empty result can only come from the callback.
    std::optional<CandidateModel> found = CandidateModel{};
    CandidateSheet::findCandidate(QStringLiteral("158"), QString(), nullptr, [&](std::optional<CandidateModel> m) {
        found = std::move(m);
        called = true;
    });
    ASSERT_TRUE(waitFor(called));
    EXPECT_FALSE(found.has_value());
    EXPECT_TRUE(feedback.alerts.empty());
    EXPECT_TRUE(feedback.snackBars.empty());
}

// Joins sheet and photos: the name goes from the row into the address unchanged, and the service
// must hold a file under exactly that name. The image is decoded as well, because a status of 200
// alone would not show that the body is a PNG.
TEST_F(CandidateSheetLoad, EverySeatHasItsPhotoUnderTheSheetsName)
{
    service();
    const CandidateSheet::Outcome out = load();
    ASSERT_TRUE(out.sheet.has_value());
    // Three seats, among them one whose name holds ড় (as one letter).
    for (std::size_t i : {std::size_t(0), std::size_t(40), std::size_t(299)}) {
        const QString seatName = out.sheet->rows[i].text(u"constituencyBn");
        SCOPED_TRACE(seatName.toStdString());
        PlainResult result;
        bool called = false;
        PlainGet::get(candidatePhotoUrl(seatName).toString(QUrl::FullyEncoded), nullptr, [&](PlainResult r) {
            result = std::move(r);
            called = true;
        });
        ASSERT_TRUE(waitFor(called));
        ASSERT_TRUE(result.reply.has_value()) << result.error.toStdString();
        EXPECT_EQ(result.reply->status, 200);
        QImage image;
        ASSERT_TRUE(image.loadFromData(result.reply->body, "PNG"));
        EXPECT_EQ(image.size(), QSize(400, 400));
        EXPECT_TRUE(image.hasAlphaChannel());
    }
    // The same-looking name with a separate nukta names another file.
    PlainResult result;
    bool called = false;
    // The first seat's name again, now with two characters for ড়. The photo address is not
    // normalised, so the service finds no such file. The 404 still arrives as a reply and not as
    // an error, which is why callers have to look at the status.
    const QString decomposed = QStringLiteral("পঞ্চগড") + QChar(0x09BC) + QStringLiteral("-১");
    PlainGet::get(candidatePhotoUrl(decomposed).toString(QUrl::FullyEncoded), nullptr, [&](PlainResult r) {
        result = std::move(r);
        called = true;
    });
    ASSERT_TRUE(waitFor(called));
    ASSERT_TRUE(result.reply.has_value());
    EXPECT_EQ(result.reply->status, 404);
}
