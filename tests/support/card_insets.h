#pragma once

// How far a card's contents (its visible child widgets) stand from the edges of its white
// box, in pixels as laid out: what the overlay cards' padding tests measure.
#include "widget/material.h"

#include <QMargins>
#include <QRect>
#include <QWidget>

inline QMargins contentInsets(const Card *card)
{
    QRect content;
    for (const QWidget *child : card->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(card))
            content |= child->geometry();
    const QRect box = card->boxRect().toRect();
    return {content.left() - box.left(), content.top() - box.top(), box.right() - content.right(),
            box.bottom() - content.bottom()};
}
