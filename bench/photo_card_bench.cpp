// The photo card's export: each face drawn at 1.5 times its size (1800 x 1800 and
// 1800 x 2025) and encoded as PNG, and one on-screen frame of the face at 640 px.
#include "service/local_function.h"
#include "service/photo_card_faces.h"

#include <QBuffer>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

// Both benchmarks draw from this one sample and call it before their timed loop, so the party
// image lookups and the filling of the photos stay out of the measured time.
PhotoCardContent content()
{
    PhotoCardContent c;
    VoterDetailModel v;
    v.id = 501100001;
    v.voterNo = QStringLiteral("725011000001");
    v.serialNo = QStringLiteral("1");
    v.nameBn = QStringLiteral("মোছাঃ রাশেদা বেগম");
    v.fatherBn = QStringLiteral("মোঃ আব্দুল করিম মিয়া");
    v.constituencyName = QStringLiteral("নেত্রকোণা-১");
    v.voteCenterName = QStringLiteral("রানীখং উচ্চ বিদ্যালয়");
    c.voter = v;
    CandidateModel m;
    m.candidateBn = QStringLiteral("অধ্যাপক মুহাম্মদ লুৎফুর রহমান");
    m.party = QStringLiteral("NCP");
    c.candidate = m;
    c.candidateName = m.candidateBn;
    c.partyLogo = getPartyImage(QStringLiteral("NCP"));
    c.partyMarka = getPartyMarka(QStringLiteral("NCP"));
    c.hasCandidatePhoto = true;
    c.candidatePhoto = QImage(400, 400, QImage::Format_ARGB32_Premultiplied);
    // QImage's constructor leaves its pixels uninitialised; the fill gives every run the same
    // picture, and a flat colour that PNG packs far smaller than a real photo.
    c.candidatePhoto.fill(Qt::gray);
    c.voterImage = QImage(120, 150, QImage::Format_RGB32);
    c.voterImage.fill(Qt::lightGray);
    return c;
}

} // namespace

static void BM_PhotoCardExport(benchmark::State &state)
{
    // Argument 0 draws the front and any other value the back, so the two are reported as separate
    // rows, /0 and /1.
    const PhotoCardFace face = state.range(0) == 0 ? PhotoCardFace::front : PhotoCardFace::back;
    const PhotoCardContent c = content();
    for (auto _ : state) {
        const QImage image = PhotoCardFaces::render(face, c, 1.5);
        // A fresh array each time, so the encoder's output never appends to the previous image and
        // the buffer's growth is timed too.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        benchmark::DoNotOptimize(png.size());
    }
}
BENCHMARK(BM_PhotoCardExport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Rendering alone, with no PNG step; the scale 640 / 1200 ≈ 0.533 brings the face's 1200 units of
// width to 640 px.
static void BM_PhotoCardScreenFrame(benchmark::State &state)
{
    const PhotoCardContent c = content();
    for (auto _ : state)
        benchmark::DoNotOptimize(PhotoCardFaces::render(PhotoCardFace::front, c, 640.0 / 1200.0));
}
BENCHMARK(BM_PhotoCardScreenFrame)->Unit(benchmark::kMillisecond);
