#pragma once

// The item list of our own layouts: kept in insertion order and owned (deleted with the
// layout); the layouts that derive from it place the items and answer height for width.
#include <QLayout>
#include <vector>

class ItemListLayout : public QLayout
{
public:
    explicit ItemListLayout(QWidget *parent = nullptr) : QLayout(parent) {}
    ~ItemListLayout() override;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    bool hasHeightForWidth() const override { return true; }

protected:
    const std::vector<QLayoutItem *> &items() const { return m_items; }

private:
    std::vector<QLayoutItem *> m_items;
};
