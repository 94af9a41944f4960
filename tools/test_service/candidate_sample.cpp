/*
 * Makes up one candidate for each seat of the sample seat table and hands them out as a CSV sheet
 * and as drawn portraits. The seat number seeds every random choice, so the same seat gets the
 * same name, party and face in each run. The seat list is built on first use, and both the sheet
 * and the name lookup read it. Portraits use a second random stream, are drawn on request and stay
 * in a cache behind a mutex. Name and face agree on man or woman because both ask the same rule.
 */
#include "candidate_sample.h"

#include "sample_seats.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <map>
#include <mutex>
#include <random>

namespace candidate_sample {
namespace {

// Both spellings of one name part, paired so that a single draw picks them together. In the party
// list the first field holds the initials and the second the full name.
struct Part {
    const char *bn;
    const char *en;
};

// Given names pick a family of surnames: 0 "-ul" names, 1 "-ur" names, 2 "Abdul".
struct Given {
    const char *bn;
    const char *en;
    int family;
};

const Part kMaleTitles[] = {{"অধ্যাপক", "Prof."}, {"ডাঃ", "Dr."},        {"মাওলানা", "Maulana"},
                            {"অ্যাডভোকেট", "Adv."}, {"মুফতি", "Mufti"}, {"ইঞ্জিনিয়ার", "Engr."}};
const Part kMaleFirst[] = {{"মোঃ", "Md."}, {"আবু", "Abu"}, {"শেখ", "Sheikh"}, {"সৈয়দ", "Syed"}, {"মুহাম্মদ", "Muhammad"}};
const Given kMaleGiven[] = {
    {"নুরুল", "Nurul", 0},      {"রফিকুল", "Rafiqul", 0},  {"শহিদুল", "Shahidul", 0}, {"জাহিদুল", "Jahidul", 0},
    {"কামরুল", "Kamrul", 0},    {"তৌহিদুল", "Touhidul", 0}, {"মনিরুল", "Monirul", 0},  {"আশরাফুল", "Ashraful", 0},
    {"সাইফুল", "Saiful", 0},    {"খায়রুল", "Khairul", 0},  {"ফজলুল", "Fazlul", 0},    {"আজিজুল", "Azizul", 0},
    {"আনিসুর", "Anisur", 1},    {"মাহবুবুর", "Mahbubur", 1}, {"আতিকুর", "Atiqur", 1},   {"মিজানুর", "Mizanur", 1},
    {"হাবিবুর", "Habibur", 1},  {"লুৎফুর", "Lutfur", 1},    {"আব্দুল", "Abdul", 2},
};
const Part kUlSurnames[] = {{"ইসলাম", "Islam"}, {"হক", "Haque"}, {"আলম", "Alam"}, {"হাসান", "Hasan"}, {"আমিন", "Amin"}, {"কবির", "Kabir"}};
const Part kAbdulSurnames[] = {{"করিম", "Karim"}, {"মজিদ", "Majid"}, {"বারী", "Bari"}, {"কাদের", "Kader"}, {"মান্নান", "Mannan"}, {"হালিম", "Halim"}};
const Part kNicknames[] = {{"বাবুল", "Babul"}, {"মিলন", "Milon"}, {"রতন", "Roton"}, {"টিপু", "Tipu"}};

const Part kFemaleTitles[] = {{"ডাঃ", "Dr."}, {"অধ্যাপিকা", "Prof."}, {"অ্যাডভোকেট", "Adv."}};
const Part kFemaleGiven[] = {{"নাসরিন", "Nasrin"}, {"শাহানা", "Shahana"}, {"ফারহানা", "Farhana"}, {"তাসলিমা", "Taslima"},
                             {"সাবিনা", "Sabina"}, {"রাবেয়া", "Rabeya"},  {"নুসরাত", "Nusrat"},   {"সুমাইয়া", "Sumaiya"}};
const Part kFemaleSurnames[] = {{"আক্তার", "Akter"}, {"সুলতানা", "Sultana"}, {"পারভীন", "Parvin"},
                                {"ইয়াসমিন", "Yasmin"}, {"জাহান", "Jahan"},    {"খানম", "Khanom"}};

// The alliance's partners; the lead party TKV stands in most seats.
const Part kPartners[] = {{"NCP", "Nationalist Citizen Party"},     {"ABP", "Amar Bangladesh Party"},
                          {"LDP", "Liberal Democratic Party"},      {"BNIP", "Bangladesh Nezam-e-Islam Party"},
                          {"BKA", "Bangladesh Khelafat-e Andolon"}, {"BKM", "Bangladesh Khelafat Majlish"},
                          {"KM", "Khelafat Majlish"},               {"BDP", "Bangladesh Development Party"}};

// Takes exactly one step of rng. mt19937 yields the same numbers with any standard library, which
// the standard distributions do not promise. The result depends on N, so adding an entry to a list
// changes what many seats get from it.
template <typename T, std::size_t N>
const T &pick(std::mt19937 &rng, const T (&list)[N])
{
    return list[rng() % N];
}

// The sheet writes ড় ঢ় য় as single letters; text typed with a separate nukta is brought to that form.
std::string singleLetterNukta(std::string s)
{
    static const std::pair<std::string, std::string> forms[] = {
        {"\xE0\xA6\xA1\xE0\xA6\xBC", "\xE0\xA7\x9C"}, // ড + nukta -> ড়
        {"\xE0\xA6\xA2\xE0\xA6\xBC", "\xE0\xA7\x9D"}, // ঢ + nukta -> ঢ়
        {"\xE0\xA6\xAF\xE0\xA6\xBC", "\xE0\xA7\x9F"}, // য + nukta -> য়
    };
    // Each six-byte match shrinks to three bytes, and the search resumes just behind the new
    // letter.
    for (const auto &[from, to] : forms) {
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
    }
    return s;
}

// The multiplier is odd, so different seats get different seeds under one salt. Seat 1 with salt
// 0x5eed gives 0x9E3779B1 ^ 0x5EED = 0x9E37275C.
std::mt19937 seatRng(int seat, unsigned salt)
{
    return std::mt19937(unsigned(seat) * 2654435761u ^ salt);
}

// Uses no random draw, so names and portraits can both ask without moving their streams. Seat 15
// is a woman's (15 % 11 = 4), seat 14 is not.
bool isFemale(int seat)
{
    return seat % 11 == 4;
}

// The order of draws is part of the result: one more or one fewer changes everything drawn after
// it for that seat, the party included. Other seats are not affected, as each has its own stream.
Seat makeSeat(int number)
{
    Seat s;
    s.number = number;
    // Named as the lookup tree and the result list name the seat.
    s.nameBn = singleLetterNukta(sample::sampleSeat(number).nameBn);
    s.nameEn = sample::sampleSeat(number).nameEn;

    std::mt19937 rng = seatRng(number, 0x5eed);
    std::string bn;
    std::string en;
    if (isFemale(number)) {
        // About one woman in three has a title. Without one both strings stay empty, so the
        // appends below start the name with no leading space.
        if (rng() % 3 == 0) {
            const Part &t = pick(rng, kFemaleTitles);
            bn = std::string(t.bn) + " ";
            en = std::string(t.en) + " ";
        }
        const Part &g = pick(rng, kFemaleGiven);
        const Part &l = pick(rng, kFemaleSurnames);
        bn += std::string(g.bn) + " " + l.bn;
        en += std::string(g.en) + " " + l.en;
    } else {
        if (rng() % 10 < 3) {
            const Part &t = pick(rng, kMaleTitles);
            bn = std::string(t.bn) + " ";
            en = std::string(t.en) + " ";
        }
        if (rng() % 2 == 0) {
            const Part &f = pick(rng, kMaleFirst);
            bn += std::string(f.bn) + " ";
            en += std::string(f.en) + " ";
        }
        const Given &g = pick(rng, kMaleGiven);
        // Family 1 has one surname and takes no draw: "Anisur" is always followed by "Rahman". The
        // expression yields a temporary Part, which the const reference keeps alive to the end of
        // the block.
        const Part &l = g.family == 0 ? pick(rng, kUlSurnames)
                      : g.family == 1 ? Part{"রহমান", "Rahman"}
                                      : pick(rng, kAbdulSurnames);
        bn += std::string(g.bn) + " " + l.bn;
        en += std::string(g.en) + " " + l.en;
        // Seats 5, 42, 79 and so on. The quotes go into the English name only and make csvCell
        // quote that cell.
        if (number % 37 == 5) {
            // Known by a pet name, which the sheet writes in double quotes.
            const Part &nick = pick(rng, kNicknames);
            bn += std::string(" (") + nick.bn + ")";
            en += std::string(" \"") + nick.en + "\"";
        }
    }
    // Applied to the finished name, so the tables above may hold either spelling of these letters.
    s.candidateBn = singleLetterNukta(bn);
    s.candidateEn = en;
    if (rng() % 100 < 78) {
        s.party = "TKV";
        s.partyFullName = "Bangladesh Norvelin";
    } else {
        const Part &p = pick(rng, kPartners);
        s.party = p.bn;
        s.partyFullName = p.en;
    }
    return s;
}

// Quotes inside a quoted cell are doubled: Nurul Haque "Tipu" is written as "Nurul Haque
// ""Tipu""".
std::string csvCell(const std::string &cell)
{
    if (cell.find_first_of(",\"\r\n") == std::string::npos)
        return cell;
    std::string out = "\"";
    for (char c : cell) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// Pads 7 to "007" and leaves 1234 as it is. The min keeps the unsigned subtraction from wrapping
// for numbers of more than three digits.
std::string threeDigits(int n)
{
    std::string s = std::to_string(n);
    return std::string(3 - std::min<std::size_t>(3, s.size()), '0') + s;
}

// ---- portraits -------------------------------------------------------------------

const QColor kSkin[] = {QColor(0xC6, 0x8A, 0x5E), QColor(0xB0, 0x76, 0x4C), QColor(0x9A, 0x66, 0x42),
                        QColor(0xD2, 0x9E, 0x74), QColor(0x8A, 0x5A, 0x3A)};
const QColor kSuits[] = {QColor(0x1F, 0x2A, 0x3C), QColor(0x2E, 0x3B, 0x2F), QColor(0x3A, 0x2E, 0x28), QColor(0x23, 0x23, 0x28)};
const QColor kPanjabi[] = {QColor(0xF4, 0xF1, 0xE8), QColor(0xDD, 0xE6, 0xEE), QColor(0xE9, 0xDD, 0xC4), QColor(0x2F, 0x6B, 0x5A)};
const QColor kScarves[] = {QColor(0x1E, 0x5B, 0x4F), QColor(0x5B, 0x2A, 0x4A), QColor(0x24, 0x3B, 0x6B), QColor(0x6B, 0x4A, 0x2A),
                           QColor(0x33, 0x33, 0x3A)};

// Settles all features first, then paints from back to front: clothes, head, beard, face, glasses.
// Later shapes cover earlier ones, so the order of the blocks matters. Coordinates are pixels,
// with y growing downwards.
QByteArray drawPortrait(int seat)
{
    // A separate salt keeps the faces unchanged when the drawing of names changes. Clothes are
    // picked for women too, though only the scarf shows; without that draw their glasses and scarf
    // would come out differently.
    std::mt19937 rng = seatRng(seat, 0xfacade);
    const bool female = isFemale(seat);
    const QColor skin = pick(rng, kSkin);
    const QColor skinShade = skin.darker(118);
    const bool grey = rng() % 3 == 0;
    const QColor hair = grey ? QColor(0x9C, 0x9A, 0x96) : QColor(0x1B, 0x16, 0x14);
    const bool suit = rng() % 2 == 0;
    const QColor clothes = suit ? pick(rng, kSuits) : pick(rng, kPanjabi);
    // The && also skips the draw: women take none for beard or cap, and men in suits none for the
    // cap.
    const bool beard = !female && rng() % 100 < 60;
    const bool cap = !female && !suit && rng() % 2 == 0;
    const bool glasses = rng() % 10 < 3;
    const QColor scarf = pick(rng, kScarves);

    QImage img(400, 400, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so this fill is what makes the ground transparent.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    // Shoulders and neck.
    QPainterPath body;
    body.moveTo(18, 400);
    body.cubicTo(22, 318, 90, 292, 150, 282);
    body.lineTo(250, 282);
    body.cubicTo(310, 292, 378, 318, 382, 400);
    body.closeSubpath();
    if (female) {
        p.setBrush(scarf);
        p.drawPath(body);
    } else {
        p.setBrush(skinShade);
        p.drawRect(QRectF(168, 226, 64, 70));
        p.setBrush(clothes);
        p.drawPath(body);
        if (suit) {
            p.setBrush(QColor(0xF6, 0xF6, 0xF3));
            p.drawPolygon(QPolygonF({QPointF(160, 282), QPointF(200, 360), QPointF(240, 282)}));
            p.setBrush(QColor(0x8E, 0x1C, 0x24));
            p.drawPolygon(QPolygonF({QPointF(193, 292), QPointF(207, 292), QPointF(212, 352), QPointF(200, 368), QPointF(188, 352)}));
            p.setBrush(clothes.darker(130));
            p.drawPolygon(QPolygonF({QPointF(150, 282), QPointF(196, 372), QPointF(176, 400), QPointF(120, 300)}));
            p.drawPolygon(QPolygonF({QPointF(250, 282), QPointF(204, 372), QPointF(224, 400), QPointF(280, 300)}));
        } else {
            p.setBrush(clothes.darker(112));
            p.drawRoundedRect(QRectF(186, 286, 28, 80), 6, 6);
            p.setBrush(clothes.darker(140));
            for (int y : {306, 326, 346})
                p.drawEllipse(QPointF(200, y), 3, 3);
        }
    }

    if (female) {
        // Head scarf around the face, falling to the shoulders.
        p.setBrush(scarf);
        // Scarf, lighter rim and face are nested ellipses with half-widths 96, 76 and 62, which
        // leaves 14 pixels of rim on each side of the face.
        p.drawEllipse(QPointF(200, 176), 96, 112);
        p.drawRect(QRectF(122, 200, 156, 110));
        p.setBrush(scarf.lighter(125));
        p.drawEllipse(QPointF(200, 184), 76, 94);
        p.setBrush(skin);
        p.drawEllipse(QPointF(200, 190), 62, 78);
    } else {
        p.setBrush(hair);
        // The hair spans y 66 to 238 and the face, painted over it, 94 to 266, so hair shows
        // mainly above the forehead.
        p.drawEllipse(QPointF(200, 152), 76, 86);
        p.setBrush(skin);
        p.drawEllipse(QPointF(131, 178), 12, 20);
        p.drawEllipse(QPointF(269, 178), 12, 20);
        p.drawEllipse(QPointF(200, 180), 70, 86);
        // Hairline.
        p.setBrush(hair);
        // Qt counts angles in sixteenths of a degree, so this is the upper half of the ellipse, y
        // 80 to 125. A cap covers it down to y 117 and leaves a strip of hair below its band.
        p.drawChord(QRectF(128, 80, 144, 90), 0, 180 * 16);
        if (cap) {
            p.setBrush(QColor(0xFA, 0xFA, 0xF6));
            p.drawChord(QRectF(122, 60, 156, 108), 0, 180 * 16);
            p.setBrush(QColor(0xE4, 0xE2, 0xDA));
            p.drawRect(QRectF(122, 108, 156, 9));
        }
        if (beard) {
            // The path runs down one cheek and up the other, then returns along a higher curve,
            // which keeps the beard off the middle of the face.
            QPainterPath b;
            b.moveTo(132, 178);
            b.cubicTo(132, 268, 170, 292, 200, 292);
            b.cubicTo(230, 292, 268, 268, 268, 178);
            b.cubicTo(258, 214, 236, 226, 200, 226);
            b.cubicTo(164, 226, 142, 214, 132, 178);
            p.setBrush(hair);
            p.drawPath(b);
        }
    }

    // Face: brows, eyes, nose, mouth.
    const qreal eyeY = female ? 182 : 172;
    // The features are placed relative to eyeY, 10 pixels lower for women because their face is
    // centred at y 190 instead of 180.
    p.setBrush(QColor(0x24, 0x1A, 0x16));
    p.drawEllipse(QPointF(176, eyeY), 6.5, 4.5);
    p.drawEllipse(QPointF(224, eyeY), 6.5, 4.5);
    p.setPen(QPen(female ? QColor(0x2A, 0x20, 0x1C) : hair, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(163, eyeY - 15), QPointF(188, eyeY - 17));
    p.drawLine(QPointF(212, eyeY - 17), QPointF(237, eyeY - 15));
    p.setPen(QPen(skinShade.darker(115), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(200, eyeY + 10), QPointF(196, eyeY + 34));
    p.drawLine(QPointF(196, eyeY + 34), QPointF(204, eyeY + 36));
    p.setPen(QPen(beard ? skin.darker(160) : QColor(0x8A, 0x44, 0x3C), 4, Qt::SolidLine, Qt::RoundCap));
    // Angles run anticlockwise from three o'clock: 200 to 340 degrees is the bottom of the
    // ellipse, a slight smile.
    p.drawArc(QRectF(182, eyeY + 40, 36, 16), 200 * 16, 140 * 16);
    if (glasses) {
        p.setPen(QPen(QColor(0x20, 0x20, 0x22), 3));
        p.setBrush(QColor(255, 255, 255, 40));
        p.drawRoundedRect(QRectF(157, eyeY - 13, 38, 27), 8, 8);
        p.drawRoundedRect(QRectF(205, eyeY - 13, 38, 27), 8, 8);
        p.drawLine(QPointF(195, eyeY - 2), QPointF(205, eyeY - 2));
    }
    p.end();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return png;
}

} // namespace

// Replaces the decimal text digit by digit and keeps a minus sign: -14 becomes "-১৪".
std::string banglaDigits(int value)
{
    static const char *const digits[] = {"০", "১", "২", "৩", "৪", "৫", "৬", "৭", "৮", "৯"};
    std::string out;
    for (char c : std::to_string(value))
        out += c == '-' ? std::string("-") : std::string(digits[c - '0']);
    return out;
}

// sheetCsv pairs these names with its cells by position, so a change of order or number here needs
// the same change there.
const std::vector<std::string> &columns()
{
    static const std::vector<std::string> cols = {"constituencyId", "constituency", "constituencyBn",
                                                  "constituencyEn", "candidate",    "candidateBn",
                                                  "candidateEn",    "party",        "partyFullName"};
    return cols;
}

// The first call builds the list, even if several threads arrive at once. It is not changed
// afterwards, so the reference stays valid while the program runs.
const std::vector<Seat> &seats()
{
    static const std::vector<Seat> list = [] {
        std::vector<Seat> out;
        for (const sample::SampleSeat &seat : sample::sampleSeats())
            out.push_back(makeSeat(seat.number));
        return out;
    }();
    return list;
}

// The line break comes before each data row, so the text ends without one. A dropColumn that names
// no column leaves the sheet whole.
std::string sheetCsv(const std::string &dropColumn)
{
    std::string out;
    bool first = true;
    for (std::size_t c = 0; c < columns().size(); ++c) {
        if (columns()[c] == dropColumn)
            continue;
        out += (first ? "" : ",") + columns()[c];
        first = false;
    }
    for (const Seat &s : seats()) {
        const std::string cells[] = {threeDigits(s.number), std::to_string(s.number), s.nameBn, s.nameEn, s.candidateEn,
                                     s.candidateBn, s.candidateEn, s.party, s.partyFullName};
        out += "\r\n";
        first = true;
        for (std::size_t c = 0; c < std::size(cells); ++c) {
            if (columns()[c] == dropColumn)
                continue;
            out += (first ? "" : ",") + csvCell(cells[c]);
            first = false;
        }
    }
    return out;
}

// Compares bytes, so a name typed with a separate nukta must be brought to the single-letter form
// first.
int seatByName(const std::string &nameBn)
{
    for (const Seat &s : seats())
        if (s.nameBn == nameBn)
            return s.number;
    return 0;
}

// The lock is held while drawing: a second request for the same seat waits and then finds the
// picture, but requests for other seats wait as well.
std::string portraitPng(int seat)
{
    static std::mutex mutex;
    static std::map<int, std::string> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(seat);
    if (it == cache.end()) {
        const QByteArray png = drawPortrait(seat);
        it = cache.emplace(seat, png.toStdString()).first;
    }
    return it->second;
}

} // namespace candidate_sample
