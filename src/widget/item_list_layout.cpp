/*
 * Stores the items for derived layouts and deletes those it still holds when it is destroyed.
 */
#include "widget/item_list_layout.h"

ItemListLayout::~ItemListLayout()
{
    for (QLayoutItem *item : m_items)
        delete item;
}

void ItemListLayout::addItem(QLayoutItem *item)
{
    m_items.push_back(item);
    invalidate();
}

QLayoutItem *ItemListLayout::itemAt(int index) const
{
    // Qt walks a layout until itemAt returns null, so an index past the end must give null.
    return index >= 0 && index < count() ? m_items[size_t(index)] : nullptr;
}

QLayoutItem *ItemListLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    // The caller owns the item from here on.
    QLayoutItem *item = m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
    invalidate();
    return item;
}
