// Renders the voter photo card offscreen and saves PNG files: both exported faces (at
// their export size, 1800 x 1800 and 1800 x 2025) for a voter whose seat has the lead
// party's candidate and for one with a partner party's candidate, a voter whose seat
// the sheet lacks, and the screen itself (loading, front and back, mid-flip, busy),
// wide and narrow. The local service runs in-process. Not part of the application.
#include "candidate_sample.h"
#include "config/settings.h"
#include "platform/assets.h"
#include "platform/paths.h"
#include "platform/share_sheet.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/photo_card_state.h"
#include "provider/provider_auth.h"
#include "provider/provider_splash.h"
#include "service/hive_database.h"
#include "service/photo_card_exporter.h"
#include "service/photo_card_faces.h"
#include "service/print.h"
#include "screen_kit.h"
#include "test_service.h"
#include "view/app_window.h"
#include "view/photo_card/photo_card.h"
#include "widget/material.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using screen_kit::pump;
using screen_kit::save;
using screen_kit::saveImage;

// Waits until the card is loaded and its two pictures have arrived (or failed).
void waitLoaded(PhotoCard *card)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000) {
        pump(20);
        const PhotoCardState &s = card->state();
        if (s.isLoading())
            continue;
        const PhotoCardContent c = s.content();
        if ((!s.candidatePhotoUrl() || !c.candidatePhoto.isNull()) && !c.voterImage.isNull())
            break;
    }
    pump(300);
}

VoterDetailModel voterOf(qint64 id, int seatNo, const QString &name, const QString &father)
{
    VoterDetailModel v;
    v.id = id;
    v.voterNo = QStringLiteral("7250110000") + QString::number(10 + id % 90);
    v.serialNo = QString::number(id % 1000);
    v.nameBn = name;
    v.fatherBn = father;
    v.constituencyId = QString::number(seatNo);
    v.constituencyName = seatNo > 0 && seatNo <= 300
                             ? QString::fromStdString(candidate_sample::seats()[std::size_t(seatNo - 1)].nameBn)
                             : QStringLiteral("অজানা-১");
    v.voteCenterName = QStringLiteral("রানীখং উচ্চ বিদ্যালয় কেন্দ্র");
    v.imageUrl = QStringLiteral("/files/voters/photo/") + QString::number(id) + QStringLiteral(".png");
    return v;
}

int seatWhere(bool leadParty)
{
    for (const auto &s : candidate_sample::seats())
        if ((s.party == "TKV") == leadParty)
            return s.number;
    return 1;
}

void faces(const QString &prefix, PhotoCard *card)
{
    const PhotoCardContent c = card->state().content();
    saveImage(PhotoCardFaces::render(PhotoCardFace::front, c, PhotoCardExporter::pixelRatio), prefix + "_front");
    saveImage(PhotoCardFaces::render(PhotoCardFace::back, c, PhotoCardExporter::pixelRatio), prefix + "_back");
}

} // namespace

int main(int argc, char **argv)
{
    screen_kit::Session session(argc, argv);
    TestService &service = session.service();
    RecordingShareSheet sheet;
    sheet.holdOpen = true;

    // The lead party's seat, loaded by id from the service, on the wide window.
    {
        auto *card = new PhotoCard(501100001, std::nullopt);
        AppWindow window(card);
        window.resize(1280, 800);
        window.show();
        pump(60);
        save(&window, QStringLiteral("photo_card_loading_wide"));
        waitLoaded(card);
        save(&window, QStringLiteral("photo_card_front_wide"));
        faces(QStringLiteral("face_by_id"), card);
        card->state().toggleVoterSlip();
        pump(180);
        save(&window, QStringLiteral("photo_card_flipping_wide"));
        pump(700);
        save(&window, QStringLiteral("photo_card_back_wide"));
        card->state().sharePhotoCard();
        pump(300);
        save(&window, QStringLiteral("photo_card_sharing_wide"));
        sheet.finish();
        pump(100);
    }
    // A partner party's seat, handed over as a record, on a narrow window.
    {
        const int seat = seatWhere(false);
        auto *card = new PhotoCard(std::nullopt, voterOf(501100002, seat, QStringLiteral("মোছাঃ রাশেদা বেগম"),
                                                         QStringLiteral("মোঃ আব্দুল করিম মিয়া")));
        AppWindow window(card);
        window.resize(400, 760);
        window.show();
        pump(2000);
        waitLoaded(card);
        save(&window, QStringLiteral("photo_card_front_narrow"));
        faces(QStringLiteral("face_partner"), card);
        card->state().toggleVoterSlip();
        pump(900);
        save(&window, QStringLiteral("photo_card_back_narrow"));
    }
    // The lead party's seat handed over, and a seat the sheet does not list.
    for (const auto &[name, seat] : {std::pair{QStringLiteral("face_lead"), seatWhere(true)},
                                     std::pair{QStringLiteral("face_no_candidate"), 0}}) {
        auto *card = new PhotoCard(std::nullopt, voterOf(501100003, seat, QStringLiteral("আবুল কালাম আজাদ"),
                                                         QStringLiteral("ইউসুফ আলী")));
        AppWindow window(card);
        window.resize(800, 700);
        window.show();
        pump(1700);
        waitLoaded(card);
        faces(name, card);
    }
    service.stop();
    return 0;
}
