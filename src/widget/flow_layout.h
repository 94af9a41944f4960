#pragma once

// Items flow from the start, row after row, with fixed gaps, each at its own size.
#include "widget/item_list_layout.h"

#include <QLayout>
#include <vector>

class FlowLayout : public ItemListLayout
{
    Q_OBJECT
public:
    FlowLayout(int spacing, int runSpacing, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    int arrange(const QRect &rect, bool apply) const;

    int m_spacing;
    int m_runSpacing;
};
