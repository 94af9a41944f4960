#pragma once

// What the input controls share (over the screen kit's Material helpers): the
// scheme in force, fonts, Material icon code points, flat icon buttons and the filled,
// outlined box behind a field.
#include "theme/input_decoration.h"
#include "theme/theme.h"

#include <QColor>
#include <QFont>
#include <QToolButton>
#include <QWidget>

namespace InputStyle {

// The scheme in force (Material::scheme()).
const ColorScheme &activeScheme();

// The Bangla text font at a pixel size.
QFont textFont(int pixelSize, QFont::Weight weight = QFont::Normal);
// The Material Icons font at a pixel size.
QFont iconFont(int pixelSize);

QColor withAlpha(QColor color, double alpha);

// Material Icons code points.
namespace Icon {
constexpr char16_t clear = 0xe14c;
constexpr char16_t calendarMonth = 0xebcc;
constexpr char16_t keyboardArrowDown = 0xe313;
constexpr char16_t search = 0xe8b6;
} // namespace Icon

// A flat button showing one icon glyph, `pad` around it.
QToolButton *iconButton(char16_t glyph, int pixelSize, const QColor &color, int pad, QWidget *parent);

} // namespace InputStyle

// The rounded, filled and outlined box that holds an editor and its end icons.
class FieldBox : public QWidget
{
public:
    explicit FieldBox(QWidget *parent = nullptr);

    void setFill(const QColor &fill);
    void setOutline(const FieldOutline &outline);
    QColor fill() const { return m_fill; }
    FieldOutline outline() const { return m_outline; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    FieldOutline m_outline;
};
