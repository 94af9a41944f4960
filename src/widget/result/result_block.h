#pragma once

// One block of a result card's party strip: the party's initial, its logo and its votes,
// filled in the party's colour when the party leads the record. The block named
// "অন্যান্য" stands for the parties outside the top three and shows `othersVotes`.
// Painted in one piece: a seat's centre list holds hundreds of these.
#include "model/result_model.h"

#include <QColor>
#include <QWidget>
#include <optional>

class ResultBlock : public QWidget
{
    Q_OBJECT
public:
    static constexpr int logoHeight = 48;

    // `width`: a fixed width; none lets the block share its row equally with the others.
    ResultBlock(const QString &name, const ResultModel &result, std::optional<qint64> othersVotes = std::nullopt,
                std::optional<double> width = std::nullopt, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    // What the block shows.
    QString labelText() const { return m_label; }
    QString countText() const { return m_count; }
    bool isHighlighted() const { return m_highlighted; }
    bool isOthers() const { return m_others; }
    // The logo's asset path (empty for the others block).
    QString logoPath() const { return m_logo; }
    QColor fillColor() const;
    QColor labelColor() const;
    QColor countColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_name;
    QString m_label;
    QString m_count;
    QString m_logo;
    QColor m_partyColor;
    bool m_highlighted = false;
    bool m_others = false;
    std::optional<double> m_width;
};
