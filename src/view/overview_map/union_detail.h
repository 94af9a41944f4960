#pragma once

// The unions of one upazila of the overview tree, one row per union in name order, with
// the shares of TKV, BNP, IAB and NCP. Opened over the overview screen at upazila level.
#include "model/map_tree_model.h"

#include <QWidget>

class AppBar;

class UnionDetail : public QWidget
{
    Q_OBJECT
public:
    UnionDetail(MapTreeModel node, QString title, QWidget *parent = nullptr);

    const MapTreeModel &node() const { return m_node; }
    const QString &title() const { return m_title; }
    AppBar *appBar() const { return m_appBar; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    MapTreeModel m_node;
    QString m_title;
    AppBar *m_appBar = nullptr;
};
