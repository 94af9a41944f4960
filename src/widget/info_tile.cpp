/*
 * Builds a bordered card with a label above a number, and sends both the first value and later
 * ones through valueText so that they look the same.
 */
#include "widget/info_tile.h"

#include "service/global_function.h"
#include "theme/border_radius.h"

#include <QLabel>
#include <QVBoxLayout>

InfoTile::InfoTile(const QString &label, std::optional<qint64> value, QWidget *parent) : Card(parent)
{
    const ColorScheme &s = Material::scheme();
    // A scheme may leave this colour unset, and then the plain surface colour stands in.
    setBackground(s.surfaceContainerLowest.isValid() ? s.surfaceContainerLowest : s.surface);
    setBorder(Material::withAlpha(QColor::fromRgba(0xFF9E9E9Eu), 0.5), 1);
    setRadius(ThemeBorderRadius::r3);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    // This stretch and the equal one at the end keep the two labels centred vertically.
    column->addStretch(1);
    m_label = Material::plainLabel(label, Material::font(12, 600), s.onSurface);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    column->addWidget(m_label);
    m_value = Material::plainLabel(valueText(value), Material::font(16, 800), s.primary);
    m_value->setAlignment(Qt::AlignCenter);
    column->addWidget(m_value);
    column->addStretch(1);
}

void InfoTile::setValue(std::optional<qint64> value)
{
    m_value->setText(valueText(value));
}

QString InfoTile::valueText(std::optional<qint64> value)
{
    // Grouping comes first and the digits are swapped afterwards: 123456 becomes "1,23,456" and
    // then "১,২৩,৪৫৬". A missing value counts as 0.
    return englishToBanglaDigit(currencyDigit(value.value_or(0)));
}
