/*
 * Lays out the start screen and sets off the start-up work once it has been painted. The first
 * show event posts start, which calls initiate on ProviderSplash with this widget. Each change
 * notice from that object sets the foot text again, so the name and version appear as soon as they
 * are known. The logo movie belongs to the Splash, while a small view paints its frames and runs
 * it only while shown.
 */
#include "view/onboarding/splash.h"

#include "platform/assets.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_splash.h"
#include "theme/border_radius.h"
#include "theme/color.h"
#include "widget/linear_progress.h"
#include "widget/material.h"

#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Draws the current frame of a GIF fitted into the widget, smoothly scaled.
class MovieView : public QWidget
{
public:
    // The movie is borrowed, not owned. The empty qOverload picks the update without arguments, so
    // the frame number in the signal is dropped and each new frame repaints the whole view.
    MovieView(QMovie *movie, QSize size, QWidget *parent) : QWidget(parent), m_movie(movie)
    {
        setFixedSize(size);
        connect(movie, &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QImage frame = m_movie->currentImage();
        if (frame.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(rect()), frame);
    }
    // A paused movie goes on from the frame it stopped at, while one that never ran is started.
    // The hide event pauses it, so no frames are decoded or painted for a hidden view.
    void showEvent(QShowEvent *) override
    {
        if (m_movie->state() == QMovie::Paused)
            m_movie->setPaused(false);
        else if (m_movie->state() == QMovie::NotRunning)
            m_movie->start();
    }
    void hideEvent(QHideEvent *) override
    {
        if (m_movie->state() == QMovie::Running)
            m_movie->setPaused(true);
    }

private:
    QMovie *m_movie;
};

} // namespace

Splash::Splash(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Splash"));
    const ColorScheme &s = Material::scheme();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);

    // The logo box.
    auto *box = new Card;
    box->setObjectName(QStringLiteral("splashLogoBox"));
    box->setBackground(ThemeColor::mainColor());
    box->setRadius(ThemeBorderRadius::r6);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 12, 12, 12);
    m_logo = new QMovie(Assets::resourcePath(QStringLiteral("assets/logo/logo.gif")), QByteArray(), this);
    m_logo->setCacheMode(QMovie::CacheAll);
    // Loads the first frame now, so the first paint has an image to draw before the movie runs.
    m_logo->jumpToFrame(0);
    boxLayout->addWidget(new MovieView(m_logo, QSize(logoWidth, logoWidth), box));
    column->addWidget(box, 0, Qt::AlignHCenter);

    // The progress bar, with wide margins at the sides.
    column->addSpacing(24);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    m_progress = new LinearProgress;
    m_progress->setObjectName(QStringLiteral("splashProgress"));
    m_progress->setTrackColor(s.primaryContainer);
    // As wide as the logo with the 12 pixel margins at its sides: 150 + 24 = 174.
    m_progress->setFixedWidth(logoWidth + 24);
    bar->addWidget(m_progress, 0, Qt::AlignHCenter);
    column->addLayout(bar);
    column->addSpacing(48);

    column->addStretch(1);

    m_foot = Material::plainLabel(QString(), Material::font(12), s.onSurfaceVariant);
    m_foot->setObjectName(QStringLiteral("splashFoot"));
    m_foot->setAlignment(Qt::AlignCenter);
    m_foot->setWordWrap(true);
    m_foot->setContentsMargins(24, 0, 24, 0);
    column->addWidget(m_foot);

    auto &provider = AppRoot::read<ProviderSplash>();
    connect(&provider, &ProviderBase::changed, this, &Splash::rebuildFoot);
    rebuildFoot();
}

QString Splash::footText() const
{
    // Until the name is known the text is just the two line breaks, which already hold the foot's
    // height.
    return AppRoot::read<ProviderSplash>().appNameVersion().value_or(QString()) + QStringLiteral("\n\n");
}

void Splash::rebuildFoot()
{
    m_foot->setText(footText());
}

void Splash::showEvent(QShowEvent *)
{
    // Once per splash, after its first frame.
    if (m_startPosted)
        return;
    // Set before posting, so a second show event, even one that comes before the posted call runs,
    // posts nothing more.
    m_startPosted = true;
    AfterFrame::post([this] { start(); }, this);
}

void Splash::start()
{
    if (m_started)
        return;
    // Set ahead of initiate, so hasStarted is already true while the start-up work runs and a
    // nested call would return at once.
    m_started = true;
    AppRoot::read<ProviderSplash>().initiate(this);
}

void Splash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Material::scheme().surface);
}
