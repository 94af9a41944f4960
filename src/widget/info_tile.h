#pragma once

// A number with its label in a bordered tile; the number in the Indian grouping with
// Bangla digits ("১,২৩,৪৫৬"), "০" when there is none.
#include "widget/material.h"

#include <optional>

class QLabel;

class InfoTile : public Card
{
    Q_OBJECT
public:
    InfoTile(const QString &label, std::optional<qint64> value, QWidget *parent = nullptr);

    void setValue(std::optional<qint64> value);
    static QString valueText(std::optional<qint64> value);

    QLabel *labelLabel() const { return m_label; }
    QLabel *valueLabel() const { return m_value; }

private:
    QLabel *m_label;
    QLabel *m_value;
};
