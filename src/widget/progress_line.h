#pragma once

// A thin determinate progress bar: the track in the primary container colour, the done
// part in the primary colour.
#include <QWidget>

class ProgressLine : public QWidget
{
public:
    explicit ProgressLine(QWidget *parent = nullptr);
    double value() const { return m_value; }
    // Clamped to 0 … 1.
    void setValue(double value);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double m_value = 0;
};
