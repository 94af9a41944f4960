/*
 * Draws one candidate as a photo over two text lines on a white rounded box, and opens the details
 * page on a tap. The texts given to the constructor are kept as members because the tap needs them
 * again for that page. The box is painted by the card itself, beneath its child widgets. The grey
 * placeholder is a separate widget without children or a tap action.
 */
#include "view/candidates/candidate_card.h"

#include "service/navigation.h"
#include "service/print.h"
#include "theme/border_radius.h"
#include "view/candidates/candidate_details.h"
#include "widget/candidate_photo.h"
#include "widget/hyperlink.h"
#include "widget/material.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The card's own box inside the cell; the rest of the cell is room for the shadow.
constexpr int shadowRoom = 0;

} // namespace

CandidateCard::CandidateCard(QString candidateBn, QString constituencyBn, QString party,
                             std::optional<QString> constituencyId, QWidget *parent)
    : QWidget(parent)
    , m_candidateBn(std::move(candidateBn))
    , m_constituencyBn(std::move(constituencyBn))
    , m_party(std::move(party))
    , m_constituencyId(std::move(constituencyId))
{
    setObjectName(QStringLiteral("candidateCard"));
    const ColorScheme &s = Material::scheme();

    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(8, 16, 8, 10);
    column->setSpacing(6);

    CandidatePhoto::Look look;
    look.badgeRadius = 13;
    look.placeholderInset = 16;
    m_photo = new CandidatePhoto(m_constituencyBn, m_party, look);
    // Together with the ignored vertical size policy this lets the photo shrink as far as needed.
    // Otherwise its own size hint would push long names out of a cell of fixed height.
    m_photo->setMinimumHeight(0);
    m_photo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // The only item with a stretch, so it takes all the height the two labels leave.
    column->addWidget(m_photo, 1);

    auto *name = Material::plainLabel(m_candidateBn, Material::font(14, 400), s.onSurface);
    name->setObjectName(QStringLiteral("candidateName"));
    name->setWordWrap(true);
    column->addWidget(name);
    auto *seat = Material::plainLabel(m_constituencyBn, Material::font(12, 700), s.onSurface);
    seat->setObjectName(QStringLiteral("seatName"));
    seat->setWordWrap(true);
    column->addWidget(seat);

    // Photo and names share this one target. The callback uses the card, which owns the target
    // through its layout, so it cannot be called after the card is gone.
    QWidget *tap = Hyperlink::widget(ThemeBorderRadius::r3, inner, [this] { Print::guarded("Candidate", [this] { open(); }); });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(shadowRoom, shadowRoom, shadowRoom, shadowRoom);
    outer->addWidget(tap);
}

void CandidateCard::open()
{
    // A new page is made for each tap, from the same four values the card was built with.
    route(this, new CandidateDetails(m_candidateBn, m_constituencyBn, m_party, m_constituencyId));
}

void CandidateCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    // Shadows first, since the white box has to cover the part that lies under it.
    Material::paintShadows(p, box, ThemeBorderRadius::r3, ThemeShadow::primary(Material::scheme()));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, ThemeBorderRadius::r3, ThemeBorderRadius::r3);
}

CandidateCellPlaceholder::CandidateCellPlaceholder(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("candidateCellPlaceholder"));
}

void CandidateCellPlaceholder::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Fills the whole cell with square corners, unlike the card.
    p.fillRect(rect(), QColor(0xBD, 0xBD, 0xBD));
}
