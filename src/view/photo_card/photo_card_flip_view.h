#pragma once

// Shows the face of the photo card that the flip puts on screen, scaled to fit the view
// with its proportions kept, turned about its vertical middle with perspective as the
// flip runs. The face is the same drawing the export makes (PhotoCardFaces), rendered
// once per size and content change and then only transformed while the card turns.
#include "service/photo_card_faces.h"

#include <QImage>
#include <QTransform>
#include <QWidget>

class PhotoCardState;

class PhotoCardFlipView : public QWidget
{
    Q_OBJECT
public:
    explicit PhotoCardFlipView(PhotoCardState *state, QWidget *parent = nullptr);

    // The face on screen now and where its untransformed picture lies in the view.
    PhotoCardFace face() const;
    QRectF faceRect() const;
    // The turn about the vertical axis for angle `a` with perspective 0.001, around
    // `centre` (the back face adds half a turn so that it reads correctly).
    static QTransform flipTransform(double angle, QPointF centre);

    QSize sizeHint() const override { return {480, 480}; }
    QSize minimumSizeHint() const override { return {120, 120}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    const QImage &faceImage(PhotoCardFace face);

    PhotoCardState *m_state;
    QImage m_cache[2];
    bool m_stale[2] = {true, true};
};
