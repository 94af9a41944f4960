/*
 * Pins the texts, positions and image sizes of the two faces of the voter card. A PhotoCardContent
 * goes into layout(), which returns an ordered list of named elements, and render() turns the same
 * content into an image. The candidate's party chooses between two arrangements: TKV gets a lone
 * referendum line, while other parties, and a card without a candidate, get a box with logo and
 * symbol. The front measures 1200 x 1200 and the back 1200 x 1350, so places measured from the
 * bottom edge differ between the faces.
 */
#include "service/photo_card_faces.h"

#include "service/local_function.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The centre name, area and centre are all set, so the seat line has to prefer the centre name.
// The numbers are in Latin digits here and are expected back in Bengali digits from layout().
VoterDetailModel sampleVoter()
{
    VoterDetailModel v;
    v.id = 501100001;
    v.voterNo = QStringLiteral("725011000001");
    v.serialNo = QStringLiteral("12");
    v.nameBn = QStringLiteral("রহিমা খাতুন");
    v.fatherBn = QStringLiteral("আব্দুল করিম");
    v.constituencyId = QStringLiteral("157");
    v.constituencyName = QStringLiteral("নেত্রকোণা-৪");
    v.voteCenterName = QStringLiteral("রানীখং উচ্চ বিদ্যালয়");
    v.areaName = QStringLiteral("চরপাড়া");
    v.center = QStringLiteral("কেন্দ্র");
    return v;
}

// The party stays optional because a row without a party cell (nullopt) and one with an empty cell
// are separate cases, although both must end in the same card.
CandidateModel candidateOf(std::optional<QString> party)
{
    CandidateModel c;
    c.constituency = QStringLiteral("157");
    c.constituencyBn = QStringLiteral("নেত্রকোণা-৪");
    c.candidateBn = QStringLiteral("মোঃ নুরুল ইসলাম");
    c.party = std::move(party);
    return c;
}

// The content as the card state makes it from a candidate row.
PhotoCardContent contentWith(std::optional<CandidateModel> candidate)
{
    PhotoCardContent c;
    c.voter = sampleVoter();
    c.candidate = candidate;
    // Without a candidate the logo, symbol and photo flag keep their defaults. The card then shows
    // the application logo and a symbol line that starts with a space, not the "--" of an unknown
    // party.
    if (candidate) {
        // A missing party becomes an empty string, and capitals let "ncp" find the same logo and
        // symbol as "NCP".
        const QString party = candidate->party.value_or(QString()).toUpper();
        c.candidateName = candidate->candidateBn;
        c.partyLogo = getPartyImage(party);
        c.partyMarka = getPartyMarka(party);
        c.hasCandidatePhoto = true;
    }
    return c;
}

// Returns the first element of that name, or null if there is none. The pointer leads into the
// caller's vector, so that vector must outlive it and a temporary must not be passed.
const PhotoCardElement *find(const std::vector<PhotoCardElement> &elements, const QString &name)
{
    for (const PhotoCardElement &e : elements)
        if (e.name == name)
            return &e;
    return nullptr;
}

// Keeps the order of the list, so comparing the result checks the sequence of elements as well as
// their presence.
QStringList elementNames(const std::vector<PhotoCardElement> &elements)
{
    QStringList out;
    for (const PhotoCardElement &e : elements)
        out << e.name;
    return out;
}

} // namespace

TEST(PhotoCardFaces, PartyBlockByCandidateParty)
{
    struct Case {
        const char *name;
        std::optional<CandidateModel> candidate;
        // False means that the four party elements must be absent. The logo and symbol are then
        // not compared, which is why the lead party's row leaves them empty.
        bool box;
        QString logo;
        QString symbol;
    } cases[] = {
        {"lead party: only the referendum line", candidateOf(QStringLiteral("TKV")), false, {}, {}},
        {"partner party: its logo and symbol", candidateOf(QStringLiteral("NCP")), true,
         QStringLiteral("assets/party/party_ncp.jpg"), QStringLiteral("শাপলা কলি মার্কায় ভোট দিন")},
        {"lower-case initial is looked up in capitals", candidateOf(QStringLiteral("ncp")), true,
         QStringLiteral("assets/party/party_ncp.jpg"), QStringLiteral("শাপলা কলি মার্কায় ভোট দিন")},
        {"unknown party: fallback logo and --", candidateOf(QStringLiteral("XYZ")), true,
         QStringLiteral("assets/logo/logo.png"), QStringLiteral("-- মার্কায় ভোট দিন")},
        {"empty party", candidateOf(QString()), true, QStringLiteral("assets/logo/logo.png"),
         QStringLiteral("-- মার্কায় ভোট দিন")},
        {"no party cell", candidateOf(std::nullopt), true, QStringLiteral("assets/logo/logo.png"),
         QStringLiteral("-- মার্কায় ভোট দিন")},
        {"no candidate: application logo, empty symbol name", std::nullopt, true,
         QStringLiteral("assets/logo/logo.png"), QStringLiteral(" মার্কায় ভোট দিন")},
    };
    for (const Case &c : cases) {
        // Seven candidates on two faces give fourteen layouts, and the trace names the one that
        // failed.
        for (const PhotoCardFace face : {PhotoCardFace::front, PhotoCardFace::back}) {
            SCOPED_TRACE(std::string(c.name) + (face == PhotoCardFace::front ? " / front" : " / back"));
            const auto elements = PhotoCardFaces::layout(face, contentWith(c.candidate));
            const PhotoCardElement *referendum = find(elements, QStringLiteral("referendum"));
            // An assertion and not an expectation, because the pointer is dereferenced right after
            // it.
            ASSERT_NE(referendum, nullptr);
            EXPECT_EQ(referendum->text, QStringLiteral("গণভোটে 'হ্যাঁ' দিন"));
            // The closing element differs by face: the front ends with the slogan, the back with
            // the referendum line.
            EXPECT_EQ(elements.back().name, face == PhotoCardFace::front ? QStringLiteral("slogan")
                                                                         : QStringLiteral("referendum"));
            if (!c.box) {
                EXPECT_EQ(find(elements, QStringLiteral("partyBox")), nullptr);
                EXPECT_EQ(find(elements, QStringLiteral("partyLogo")), nullptr);
                EXPECT_EQ(find(elements, QStringLiteral("partySymbol")), nullptr);
                EXPECT_EQ(find(elements, QStringLiteral("allianceLogo")), nullptr);
                EXPECT_EQ(referendum->fontSize, 30);
                // right 180, bottom 54 (front) / 28 (back)
                const qreal h = PhotoCardFaces::size(face).height();
                // The right edge lies at 1020 on both faces. The bottom is 1200 - 54 = 1146 on the
                // front and 1350 - 28 = 1322 on the back.
                EXPECT_NEAR(referendum->rect.right(), 1200 - 180, 0.01);
                EXPECT_NEAR(referendum->rect.bottom(), h - (face == PhotoCardFace::front ? 54 : 28), 0.01);
                continue;
            }
            const PhotoCardElement *box = find(elements, QStringLiteral("partyBox"));
            ASSERT_NE(box, nullptr);
            // The colour is written as alpha, red, green, blue, so the leading FF makes the box
            // opaque and it hides what lies under it.
            EXPECT_EQ(box->color, QColor::fromRgba(0xFF072E1Du));
            // On the front the box ends at (1156, 1136), 44 from the right edge and 64 from the
            // bottom. On the back it ends at (1150, 1300), 50 from both.
            EXPECT_EQ(box->rect, face == PhotoCardFace::front ? QRectF(596, 576, 560, 560) : QRectF(590, 764, 560, 536));
            EXPECT_EQ(find(elements, QStringLiteral("partyLogo"))->asset, c.logo);
            EXPECT_EQ(find(elements, QStringLiteral("partySymbol"))->text, c.symbol);
            EXPECT_EQ(find(elements, QStringLiteral("partySymbol"))->fontSize, 44);
            EXPECT_EQ(find(elements, QStringLiteral("allianceLogo"))->rect.height(), 100);
            // The line is larger here than the 30 it has when it stands alone without a box.
            EXPECT_EQ(referendum->fontSize, 36);
            // The column stands on the box's bottom edge and against its right edge.
            EXPECT_NEAR(referendum->rect.bottom(), box->rect.bottom(), 0.01);
            const PhotoCardElement *frame = find(elements, QStringLiteral("partyLogoFrame"));
            EXPECT_EQ(frame->rect.size(), QSizeF(300, 300));
            EXPECT_LE(frame->rect.right(), box->rect.right() + 0.01);
        }
    }
}

TEST(PhotoCardFaces, TextsAndPlaces)
{
    // TKV is the party without a box, so the element lists below contain none of the party
    // elements.
    const PhotoCardContent content = contentWith(candidateOf(QStringLiteral("TKV")));
    const auto front = PhotoCardFaces::layout(PhotoCardFace::front, content);
    EXPECT_EQ(elementNames(front), QStringList({"background", "seatLine", "voterNo", "serialNo", "names", "candidateName",
                                         "candidateSeat", "candidatePhoto", "referendum", "slogan"}));
    // The line starts at x = 0 and is as wide as the card, so its rectangle says nothing about how
    // long the text is.
    const PhotoCardElement *seat = find(front, QStringLiteral("seatLine"));
    EXPECT_EQ(seat->text, QStringLiteral("আসন: নেত্রকোণা-৪, কেন্দ্র: রানীখং উচ্চ বিদ্যালয়"));
    EXPECT_EQ(seat->rect.topLeft(), QPointF(0, 174));
    EXPECT_EQ(seat->rect.width(), 1200);
    EXPECT_EQ(find(front, QStringLiteral("voterNo"))->text, QStringLiteral("৭২৫০১১০০০০০১"));
    EXPECT_EQ(find(front, QStringLiteral("voterNo"))->rect.topLeft(), QPointF(290, 250));
    EXPECT_EQ(find(front, QStringLiteral("serialNo"))->text, QStringLiteral("১২"));
    EXPECT_EQ(find(front, QStringLiteral("serialNo"))->rect.topLeft(), QPointF(945, 250));
    const PhotoCardElement *names = find(front, QStringLiteral("names"));
    EXPECT_EQ(names->text, QStringLiteral("নাম: রহিমা খাতুন\nপিতা: আব্দুল করিম"));
    EXPECT_EQ(names->rect.top(), 359);
    // The text has one line break, so the height is two lines of 1.25 x 39 = 48.75 each, 97.5 in
    // all.
    EXPECT_NEAR(names->rect.height(), 2 * 1.25 * 39, 0.01);
    EXPECT_EQ(find(front, QStringLiteral("candidateName"))->text, QStringLiteral("মোঃ নুরুল ইসলাম"));
    // Measured from the bottom edge: 1200 - 112 = 1088. The left side is measured from the left
    // edge as usual.
    EXPECT_NEAR(find(front, QStringLiteral("candidateName"))->rect.bottom(), 1200 - 112, 0.01);
    EXPECT_EQ(find(front, QStringLiteral("candidateName"))->rect.left(), 75);
    EXPECT_EQ(find(front, QStringLiteral("candidateSeat"))->text, QStringLiteral("নেত্রকোণা-৪ সংসদ সদস্য প্রার্থী"));
    EXPECT_EQ(find(front, QStringLiteral("candidatePhoto"))->rect, QRectF(50, 550, 350, 350));
    EXPECT_EQ(find(front, QStringLiteral("slogan"))->rect.width(), 512);
    EXPECT_NEAR(find(front, QStringLiteral("slogan"))->rect.bottom(), 1200 - 175, 0.01);

    const auto back = PhotoCardFaces::layout(PhotoCardFace::back, content);
    // The back carries voterImage in the place where the front has the names, and its last two
    // elements are in the opposite order.
    EXPECT_EQ(elementNames(back), QStringList({"background", "seatLine", "voterNo", "serialNo", "voterImage", "candidateName",
                                        "candidateSeat", "candidatePhoto", "slogan", "referendum"}));
    EXPECT_EQ(find(back, QStringLiteral("seatLine"))->rect.top(), 147);
    EXPECT_EQ(find(back, QStringLiteral("seatLine"))->fontSize, 34);
    EXPECT_EQ(find(back, QStringLiteral("voterNo"))->rect.topLeft(), QPointF(278, 225));
    EXPECT_EQ(find(back, QStringLiteral("serialNo"))->rect.topLeft(), QPointF(936, 225));
    // The height is a third of the width, about 356.67. Writing 1070.0 keeps the division from
    // being cut to the whole number 356.
    EXPECT_EQ(find(back, QStringLiteral("voterImage"))->rect, QRectF(65, 340, 1070, 1070.0 / 3));
    // The top is 1350 - 278 - 336 = 736, which puts the photo's lower edge at 1072, 278 above the
    // bottom of the card.
    EXPECT_EQ(find(back, QStringLiteral("candidatePhoto"))->rect, QRectF(48, 1350 - 278 - 336, 336, 336));
    EXPECT_NEAR(find(back, QStringLiteral("candidateSeat"))->rect.bottom(), 1350 - 51, 0.01);
}

TEST(PhotoCardFaces, MissingValuesShowAsEmptyText)
{
    // The rows remove one source at a time, which shows the order of choice: centre name, then
    // area, then centre. The constituency is never set, so its label and the comma stay with
    // nothing between them.
    struct Case {
        const char *name;
        std::optional<QString> centre, area, centreNo;
        QString line;
    } cases[] = {
        {"centre name", QStringLiteral("ক"), QStringLiteral("খ"), QStringLiteral("গ"), QStringLiteral("আসন: , কেন্দ্র: ক")},
        {"area when no centre name", std::nullopt, QStringLiteral("খ"), QStringLiteral("গ"), QStringLiteral("আসন: , কেন্দ্র: খ")},
        {"centre when neither", std::nullopt, std::nullopt, QStringLiteral("গ"), QStringLiteral("আসন: , কেন্দ্র: গ")},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, QStringLiteral("আসন: , কেন্দ্র: ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VoterDetailModel v;
        v.voteCenterName = c.centre;
        v.areaName = c.area;
        v.center = c.centreNo;
        EXPECT_EQ(PhotoCardFaces::seatLine(&v), c.line);
    }

    PhotoCardContent empty;
    // The voter is present but blank, unlike a content with no voter assigned. Labels such as
    // those in the names element must still appear, with nothing after them.
    empty.voter = VoterDetailModel{};
    const auto elements = PhotoCardFaces::layout(PhotoCardFace::front, empty);
    EXPECT_EQ(find(elements, QStringLiteral("voterNo"))->text, QString());
    EXPECT_EQ(find(elements, QStringLiteral("names"))->text, QStringLiteral("নাম: \nপিতা: "));
    EXPECT_EQ(find(elements, QStringLiteral("candidateName"))->text, QString());
    EXPECT_EQ(find(elements, QStringLiteral("candidatePhoto")), nullptr) << "no photo address, no photo";
}

TEST(PhotoCardFaces, RenderedAtOneAndAHalfTimesTheFace)
{
    const PhotoCardContent content = contentWith(candidateOf(QStringLiteral("NCP")));
    // 1200 x 1.5 = 1800 for the width and the front's height, and 1350 x 1.5 = 2025 for the back's
    // height.
    EXPECT_EQ(PhotoCardFaces::render(PhotoCardFace::front, content, 1.5).size(), QSize(1800, 1800));
    EXPECT_EQ(PhotoCardFaces::render(PhotoCardFace::back, content, 1.5).size(), QSize(1800, 2025));

    // The party box is drawn over the lead party's design in the lower right.
    const QImage front = PhotoCardFaces::render(PhotoCardFace::front, content, 1);
    // Four pixels inside the box's corner at (596, 576), so the sample falls on the box's fill and
    // not on its edge.
    const QColor inBox = front.pixelColor(600, 580);
    EXPECT_EQ(inBox, QColor::fromRgba(0xFF072E1Du));
}
